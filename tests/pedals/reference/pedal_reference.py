#!/usr/bin/python3
"""Independent reference of the fuzz, overdrive, optical compressor and enhancer
pedals, written from their circuit formulas with numpy/scipy.

Writes, for every pedal, setting and sample rate, the expected output of the
pedal (Power on, every value at rest) for a fixed test signal, as text files
that the C++ tests read. Usage: pedal_reference.py OUTPUT_FOLDER
"""
import math
import os
import sys

import numpy as np
from scipy import signal

F32 = np.float32
RATES = [44100.0, 48000.0, 96000.0]
DURATION = 0.12


# ---------------------------------------------------------------- test signal
def test_signal(fs):
    """Mono/left and right inputs: a quiet, a loud and a silent third, each
    channel a sum of two sines; rounded to float as a host would deliver it."""
    n = int(round(DURATION * fs))
    t = np.arange(n) / fs
    env = np.where(t < 0.04, 0.05, np.where(t < 0.08, 0.8, 0.0))
    left = env * (0.6 * np.sin(2 * np.pi * 220.0 * t) + 0.3 * np.sin(2 * np.pi * 3150.0 * t))
    right = env * (0.5 * np.sin(2 * np.pi * 330.0 * t + 0.3) + 0.4 * np.sin(2 * np.pi * 5000.0 * t))
    return left.astype(F32).astype(np.float64), right.astype(F32).astype(np.float64)


def norm(knob):
    return F32(knob / 10.0)


# ---------------------------------------------------------------- filter designs
def low_pass_section(f, bw, fs):
    f = min(max(f, 1.0), fs / 2)
    w0 = 2 * math.pi * f / fs
    c, s = math.cos(w0), math.sin(w0)
    alpha = s * math.sin(math.log(2) / 2 * bw * w0 / s)
    a0 = 1 + alpha
    return np.array([(1 - c) / 2, 1 - c, (1 - c) / 2]) / a0, np.array([1.0, -2 * c / a0, (1 - alpha) / a0])


def high_shelf_section(f, gain_db, slope, fs):
    f = min(max(f, 1.0), fs / 2)
    slope = min(max(slope, 0.0001), 2.0)
    A = 10 ** (gain_db / 40) if gain_db / 2 > -96 else 0.0
    w0 = 2 * math.pi * f / fs
    c, s = math.cos(w0), math.sin(w0)
    K = s * math.sqrt((A * A + 1) / slope - (A - 1) ** 2)
    b = np.array([A * ((A + 1) + (A - 1) * c + K), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - K)])
    a = np.array([(A + 1) - (A - 1) * c + K, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - K])
    return b / a[0], a / a[0]


def response_matched_high_shelf(fc, q, gain_db, fs):
    """Second-order analog high shelf, minimum phase from its magnitude, and a
    least-squares biquad fit at fixed frequencies (equation error)."""
    grid = np.arange(513) * (fs / 2) / 512
    A = 10 ** (gain_db / 40)
    s = 1j * grid / fc
    h = A * (A * s * s + (math.sqrt(A) / q) * s + 1) / (s * s + (math.sqrt(A) / q) * s + A)
    mag = np.abs(h)
    L = np.zeros(1024)
    with np.errstate(divide="ignore"):
        L[:513] = np.log(mag)
    L[513:1024] = L[510::-1]
    L[np.isinf(L)] = -100.0
    phase = -np.imag(signal.hilbert(L))[:513]
    wanted = [0, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, fs / 2,
              fc, fc / 1.1, fc * 1.1, fc / 1.2, fc * 1.2, fc / 1.5, fc * 1.5, fc * 0.5, fc * 2,
              fc / 3, fc * 3, fc * 0.25, fc * 4]
    ks = sorted({int(np.argmax(grid >= x)) for x in wanted if x <= fs / 2})
    rows, rhs = [], []
    for k in ks:
        w = 2 * math.pi * grid[k] / fs
        m, p = mag[k], phase[k]
        rows.append([-m * math.cos(p - w), -m * math.cos(p - 2 * w), 1.0, math.cos(w), math.cos(2 * w)])
        rhs.append(m * math.cos(p))
    x = np.linalg.lstsq(np.array(rows), np.array(rhs), rcond=None)[0]
    return np.array([x[2], x[3], x[4]]), np.array([1.0, x[0], x[1]])


# ---------------------------------------------------------------- fuzz and overdrive
def drive_stage(x, fs, k1, k2, a, trim):
    c1, c2 = k1 / fs, k2 / fs
    y1 = signal.lfilter([c1], [1, -(1 - c1)], x)
    y2 = signal.lfilter([c2], [1, -(1 - c2)], y1)
    y3 = signal.lfilter([c2], [1, -(1 - c2)], y2)
    b = y1 - y3
    gA = 10 ** (6 * a * a - 1)
    gB = 10 ** (4 * a ** 3) * trim
    return gB * b / (1 + gA * np.abs(b))


def fuzz(chans, fs, volume, fuzz_knob):
    xf = float(norm(fuzz_knob) * F32(0.56) + F32(0.2))
    a = 0.55 * xf + 0.35
    vol = float(norm(volume))
    return [drive_stage(c, fs, 12429.068725710002, 1394.56444806, a, 0.6309573445) * vol for c in chans]


def overdrive(chans, fs, level, tone, gain):
    v = norm(tone)
    cc = v * F32(0.8) + F32(0.2)
    f1 = float(cc * F32(4500) + F32(520))
    f2 = float(v * F32(100) + F32(80))
    g_db = float(cc * F32(9) + F32(0.4))
    slope = float(F32(1) - v * F32(0.5))
    b1, a1 = low_pass_section(f1, 4.0, fs)
    b2, a2 = high_shelf_section(f2, g_db, slope, fs)
    xg = float(norm(gain) * F32(0.5) + F32(0.005))
    a = 0.3 * xg + 0.6
    lev = float((norm(level) + norm(level)) * F32(0.9))
    out = []
    for c in chans:
        y = drive_stage(c, fs, 19698.74641602, 2210.235700176, a, 0.3981071706)
        y = signal.lfilter(b1, a1, y)
        y = signal.lfilter(b2, a2, y)
        out.append(y * lev)
    return out


# ---------------------------------------------------------------- optical compressor
def opto(chans, fs, output, threshold):
    out_gain = float(F32(10.0) ** (F32(2) * norm(output) - F32(1)))
    level = -5.0 - 13.0 * float(norm(threshold))
    thr = 10 ** (level / 20)
    det = np.abs(chans[0]) if len(chans) == 1 else np.abs((chans[0] + chans[1]) * 0.5)
    g = 1.0
    gains = np.empty_like(det)
    for i, s in enumerate(det):
        o = g * s
        if o > thr:
            down = 10 ** (-1 / ((0.01 * o + 0.01) * fs))
            if g * down > 0:
                g *= down
        elif o < thr:
            up = 10 ** (1 / ((0.3 * o + 0.1) * fs))
            if g * up < 1:
                g *= up
        gains[i] = g
    b, a = high_shelf_section(3260.0, 6.0, 2.0, fs)
    return [signal.lfilter(b, a, c * gains * out_gain) for c in chans]


# ---------------------------------------------------------------- enhancer
def knob_gain(knob):
    d = F32(15) * norm(knob) * norm(knob)
    return float(F32(10 ** (float(d) / 20))) if d > -96 else 0.0


def nyquist_factor(fn, q, c_low, c_band, c_high):
    if c_high == 0:
        return 0.0
    f = 2 * math.sin(math.pi * fn)
    z1 = -1.0
    num = c_high * (1 - z1) ** 2 + c_band * (f / q) * (1 - z1) + c_low * f * f * z1
    den = 1 - (2 - f / q - f * f) * z1 + (1 - f / q) * z1 * z1
    return abs(num / den) / c_high


def split_bands(x, fs):
    g = math.tan(2311.8373231270166 / fs)
    k = 4.624696907640701
    D = 1 / (1 + g * (g + k))
    m = g * D
    m2 = g * m
    two = 2 * m
    u = (g + k) * two
    low = np.empty_like(x)
    band = np.empty_like(x)
    x1 = s1 = s2 = 0.0
    for i, xi in enumerate(x):
        J = xi + x1 - 2 * s2
        x1 = xi
        s1, s2 = m * J - u * s1 + s1, m2 * J + two * s1 + s2
        low[i], band[i] = s2, s1
    return low, band, x - k * band - low


def envelope(E, fs):
    a = 10 ** (math.log(0.63) / (fs * 0.0025))
    decay = 10 ** (math.log(0.63) / fs)
    e1 = e2 = h = 0.0
    out = np.empty_like(E)
    for i, e in enumerate(E):
        e1 = a * e1 + (1 - a) * e
        e2 = (1 - a) * e1 + a * e2
        r = min(1.0, 10000 * e2)
        v = max(0.0, 2 * r * (2 - r) - 1)
        h = v if v > h else h * decay
        out[i] = h
    return out


def enhancer(chans, fs, lo_contour, process):
    low_gain, high_gain = knob_gain(lo_contour), knob_gain(process)
    ny = nyquist_factor(0.014965986394557823, 0.2400000000384, low_gain, -1.0, high_gain)
    t_low, t_band, t_high = low_gain, -1.0 / 0.21623038654659685, high_gain * ny
    bands = [split_bands(c, fs) for c in chans]
    if len(chans) == 1:
        E = envelope(np.abs(bands[0][2] * 1.2469467059779735), fs)
    else:
        E = envelope(np.abs((bands[0][2] + bands[1][2]) * 0.6234733529889868), fs)
    b, a = response_matched_high_shelf(12925.0, 0.84 * 0.70710678118654752, -0.87, fs)
    b = b * 10 ** 0.027
    return [signal.lfilter(b, a, low * t_low + band * t_band + E * high * t_high) for low, band, high in bands]


# ---------------------------------------------------------------- tables
CASES = [
    # (pedal, case name, function, knob values in parameter order after Power)
    ("QZ01", "default", fuzz, (5.0, 5.0)),
    ("QZ01", "hot", fuzz, (8.0, 10.0)),
    ("QZ02", "default", overdrive, (5.0, 5.0, 8.0)),
    ("QZ02", "bright", overdrive, (3.0, 10.0, 0.0)),
    ("QZ04", "default", opto, (5.0, 5.0)),
    ("QZ04", "squash", opto, (7.0, 10.0)),
    ("QZ05", "default", enhancer, (0.0, 0.0)),
    ("QZ05", "full", enhancer, (6.0, 10.0)),
]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    for pedal, name, fn, knobs in CASES:
        for fs in RATES:
            left, right = test_signal(fs)
            (mono,) = fn([left], fs, *knobs)
            out_l, out_r = fn([left, right], fs, *knobs)
            path = os.path.join(folder, "%s_%s_%d.txt" % (pedal, name, int(fs)))
            with open(path, "w") as f:
                f.write("# %s %s fs=%g knobs=%s: mono, stereo left, stereo right\n" % (pedal, name, fs, knobs))
                for row in zip(mono, out_l, out_r):
                    f.write("%.17g %.17g %.17g\n" % row)


if __name__ == "__main__":
    main()
