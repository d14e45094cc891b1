#!/usr/bin/python3
"""Reference outputs for the board's noise gate, tone filter and amp model.

Written from the published formulas of each unit (filter designers, gate
logic, waveshapers, compressor, cabinet convolution), in double precision
with numpy/scipy, independently of the C++ code. CTest runs it before the
board tests; they read the tables it writes and compare with a tolerance.

Run: python3 board_units_reference.py <generated impulse folder> <output folder>
"""
import math
import os
import sys

import numpy as np
from scipy import signal

DATA = "."
RATES = (44100.0, 48000.0)
LN2_2 = 0.34657359027997264


# ---------------------------------------------------------------- designers
def cookbook2(kind, f, q, fs):
    w = 2 * math.pi * f / fs
    c, al = math.cos(w), math.sin(w) / (2 * q)
    if kind == "lp":
        return [(1 - c) / 2, 1 - c, (1 - c) / 2], [1 + al, -2 * c, 1 - al]
    return [(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + al, -2 * c, 1 - al]


def first_order_highpass(f, fs):
    g = math.tan(math.pi * f / fs)
    return [1.0, -1.0, 0.0], [g + 1, g - 1, 0.0]


def butterworth_q(order, i, q_scale):
    q = -0.5 / math.cos((order + 2 * i + 1) * math.pi / (2 * order))
    return q * q_scale if i == 0 else q


def compact_pass(kind, f, bw, fs):
    f = min(max(f, 1.0), fs / 2)
    w = 2 * math.pi * f / fs
    c, s = math.cos(w), math.sin(w)
    al = s * math.sin(LN2_2 * bw * w / s)
    a0 = 1 + al
    if kind == "lp":
        b = [(1 - c) / 2, 1 - c, (1 - c) / 2]
    else:
        b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]
    return [v / a0 for v in b], [1.0, -2 * c / a0, (1 - al) / a0]


def peak(f, db, bw, fs):
    f = min(max(f, 1.0), fs / 2)
    bw = min(max(bw, 0.0001), 4.0)
    A = 10 ** (db / 40)
    w = 2 * math.pi * f / fs
    c, s = math.cos(w), math.sin(w)
    al = s * math.sinh(LN2_2 * bw * w / s)
    a0 = 1 + al / A
    return [(1 + al * A) / a0, -2 * c / a0, (1 - al * A) / a0], [1.0, -2 * c / a0, (1 - al / A) / a0]


def low_shelf(f, db, slope, fs):
    f = min(max(f, 1.0), fs / 2)
    slope = min(max(slope, 0.0001), 2.0)
    A = 10 ** (db / 40)
    w = 2 * math.pi * f / fs
    c, s = math.cos(w), math.sin(w)
    K = s * math.sqrt((A * A + 1) / slope - (A - 1) ** 2)
    b = [A * ((A + 1) - (A - 1) * c + K), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - K)]
    a = [(A + 1) + (A - 1) * c + K, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - K]
    return [v / a[0] for v in b], [v / a[0] for v in a]


def run(sections, x):
    y = np.array(x, dtype=np.float64)
    for b, a in sections:
        y = signal.lfilter(b, a, y)
    return y


def db_gain(db):
    return 0.0 if db <= -96 else 10 ** (db / 20)


# ---------------------------------------------------------------- inputs
def gate_input(fs):
    """Quiet hum, a sine between the two thresholds, a loud sine, quiet again."""
    n = int(0.6 * fs)
    t = np.arange(n) / fs
    quiet = 0.01 * np.sin(2 * np.pi * 317 * t) * np.sin(2 * np.pi * 1733 * t)
    x = quiet.copy()
    mid = (t >= 0.02) & (t < 0.04)
    loud = (t >= 0.04) & (t < 0.12)
    x[mid] = 0.2 * np.sin(2 * np.pi * 1000 * t[mid])
    x[loud] = 0.6 * np.sin(2 * np.pi * 1000 * t[loud])
    left = x
    right = 0.5 * x
    return np.float32(left), np.float32(right)


def amp_input(fs, n=2048):
    t = np.arange(n) / fs
    env = np.minimum(1.0, t / 0.005) * (0.6 + 0.4 * np.sin(2 * np.pi * 7 * t))
    left = env * (0.7 * np.sin(2 * np.pi * 110 * t) + 0.25 * np.sin(2 * np.pi * 1320 * t + 0.3))
    right = env * (0.5 * np.sin(2 * np.pi * 165 * t + 1.0) + 0.3 * np.sin(2 * np.pi * 2500 * t))
    return np.float32(left), np.float32(right)


# ---------------------------------------------------------------- units
GATE_KNOB = 0.9


def gate_reference(fs):
    left, right = gate_input(fs)
    det = [compact_pass("lp", min(4300.0, fs / 2), 1.0, fs), compact_pass("hp", min(150.0, fs / 2), 1.0, fs)]
    dl, dr = np.abs(run(det, left)), np.abs(run(det, right))
    threshold = np.float32(10 ** ((60 * GATE_KNOB - 65) / 20))
    lower = threshold * np.float32(0.5011872)
    hold_length = int(fs * 101 / 1000)
    attack = np.float32(1.0 / int(fs / 1000))
    release = np.float32(-1.0 / int((2000 - 1900 * GATE_KNOB) * fs / 1000))
    # The gain is a single-precision value that accumulates its steps.
    is_open, hold, gain = False, 0, np.float32(0.0)
    gains = np.zeros(len(left))
    for i in range(len(left)):
        level = dl[i] if dl[i] >= dr[i] else dr[i]
        if threshold < level:
            is_open = True
        elif lower > level:
            is_open = False
        if is_open:
            step, hold = attack, hold_length
        elif hold > 0:
            step = release if hold == 1 else attack
            hold -= 1
        else:
            step = release
        gain = np.float32(min(max(np.float32(gain + step), np.float32(0.0)), np.float32(1.0)))
        gains[i] = gain
    return gains


MODELS = [
    (0.65, 0, 0, 0, 0, 0, 0),
    (0.65, 1.8, 1.2, 0.3, -20, -2, -8),
    (0.75, 2.3, 0.72, -2.2, -6, -5, -11),
    (0.95, 5.1, 0.72, 2.4, -19, -5, -9),
    (0.95, 4.0, 0.24, -0.2, -8, -5, -12),
]


def compressor(l, r, fs):
    det = [cookbook2("lp", 10000, butterworth_q(2, 0, 1.06), fs), cookbook2("hp", 200, butterworth_q(2, 0, 1.06), fs)]
    g = 1.0 / (1.0 + 0.25118864 * np.abs(run(det, l) + run(det, r)))
    env = 1.0
    out = np.zeros(len(l))
    for i in range(len(l)):
        w = 0.19498447 if env > g[i] else 0.00022387209
        env = env + (g[i] - env) * w
        out[i] = env
    out *= 1.125123
    return l * out, r * out


def shaper(x):
    return x * (x * (0.38944033 * x - 0.21108556) - 0.79618573)


def shaper_stage(x):
    return np.where(x <= -0.664383, 0.32159013, np.where(x >= 1.0257316, -0.618478, shaper(x)))


def amp_reference(model, fs):
    q, ls, p1, p2, pre, mid, outg = MODELS[model]
    l, r = (np.float64(v) for v in amp_input(fs))
    drive = 10 ** 0.916
    b, a = cookbook2("lp", 4000, butterworth_q(2, 0, 1.3517), fs)
    A = ([v * drive for v in b], a)
    B = ([v * drive * 0.063 for v in b], a)
    C = first_order_highpass(40, fs)
    hb, ha = first_order_highpass(20, fs)
    D = ([v * 2.5 for v in hb], ha)
    c = 1 - math.exp(-10000 / fs)
    k = float(np.float32(4) * np.float32(q) * np.float32(q) - np.float32(1))
    chans = []
    for x in (l, r):
        x = x * db_gain(pre)
        x = run([C], x)
        lp, y = 0.0, np.zeros(len(x))
        for i in range(len(x)):
            lp = lp + (x[i] - lp) * c
            y[i] = x[i] + (x[i] - lp) * k
        x = shaper(y)
        x = run([A], x)
        x = shaper_stage(x)
        x = run([B, D], x)
        chans.append(x)
    return compressor(chans[0], chans[1], fs)


def cabinet_reference(model, fs, impulses):
    q, ls, p1, p2, pre, mid, outg = MODELS[model]
    ir = np.fromfile(os.path.join(impulses, "cabinet%d.f32" % model), dtype="<f4").astype(np.float64)
    ir *= float(np.float32(0.84410155))
    l, r = (np.float64(v) for v in amp_input(fs))
    eq = [low_shelf(min(362, fs / 2), ls, 0.4, fs), peak(1020, p1, 1.4, fs), peak(8100, p2, 2.7, fs)]
    chans = []
    for x in (l, r):
        delayed = np.concatenate([np.zeros(16), x])[: len(x)]
        y = np.convolve(delayed, ir)[: len(x)]
        y = run(eq, y * db_gain(mid))
        chans.append(y)
    cl, cr = compressor(chans[0], chans[1], fs)
    return cl * db_gain(outg), cr * db_gain(outg)


def save(name, *arrays):
    np.concatenate([np.asarray(a, dtype="<f4") for a in arrays]).tofile(os.path.join(DATA, name))


def main():
    global DATA
    impulses, DATA = sys.argv[1], sys.argv[2]
    os.makedirs(DATA, exist_ok=True)
    for fs in RATES:
        tag = int(fs)
        save("gate_gain_%d.f32" % tag, gate_reference(fs))
        save("amp_input_%d.f32" % tag, *amp_input(fs))
        for m in range(1, 5):
            save("amp_half_%d_model%d.f32" % (tag, m), *amp_reference(m, fs))
    for m in range(1, 5):
        save("cabinet_half_48000_model%d.f32" % m, *cabinet_reference(m, 48000.0, impulses))


if __name__ == "__main__":
    main()
