#!/usr/bin/env python3
"""Independent reference values for the DSP tests.

Computes the filter designs straight from their formulas (the Audio EQ
Cookbook tables, the bilinear first-order sections, the Butterworth cascade
rule, the response-matched least-squares fit), impulse responses of designed
cascades with scipy.signal.sosfilt, and a pole/zero response with
scipy.signal.freqz_zpk. Writes one CSV file per table into the folder given
as the only argument. Nothing here calls the C++ code.
"""
import math
import os
import sys

import numpy as np
import scipy.linalg
import scipy.signal

LN2_HALF = 0.34657359027997264


def cookbook(kind, f, q, gain_db, fs):
    A = 10.0 ** (gain_db / 40.0)
    w0 = 2 * math.pi * f / fs
    c, s = math.cos(w0), math.sin(w0)
    al = s / (2 * q)
    sa = math.sqrt(A)
    if kind == 0:
        return [(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al]
    if kind == 1:
        return [(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al]
    if kind == 2:
        return [al, 0, -al, 1 + al, -2 * c, 1 - al]
    if kind == 3:
        return [1, -2 * c, 1, 1 + al, -2 * c, 1 - al]
    if kind == 4:
        k = 2 * sa * al
        return [A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - k),
                (A + 1) + (A - 1) * c + k, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - k]
    if kind == 5:
        k = 2 * sa * al
        return [A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
                (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k]
    if kind == 6:
        return [1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A]
    return [1, 0, 0, 1, 0, 0]


def first_order(kind, f, gain_db, fs):
    g = math.tan(math.pi * f / fs)
    A = 10.0 ** (gain_db / 40.0)
    if kind == 0:
        return [g, g, 0, g + 1, g - 1, 0]
    if kind == 1:
        return [1, -1, 0, g + 1, g - 1, 0]
    if kind == 4:
        return [(g * A + 1) * A, (g * A - 1) * A, 0, g + A, g - A, 0]
    if kind == 5:
        return [(g + A) * A, (g - A) * A, 0, g * A + 1, g * A - 1, 0]
    return [1, 0, 0, 1, 0, 0]


def section(order, kind, f, q, gain_db, fs):
    if order not in (1, 2) or fs == 0:
        return [1, 0, 0, 1, 0, 0]
    return first_order(kind, f, gain_db, fs) if order == 1 else cookbook(kind, f, q, gain_db, fs)


# --- response-matched design ----------------------------------------------

def analog(order, kind, fc, q, gain_db, freqs):
    A = 10.0 ** (gain_db / 40.0)
    sa = math.sqrt(A)
    s = 1j * np.asarray(freqs, dtype=float) / fc
    s2 = s * s
    if order == 2:
        h = {
            0: lambda: 1 / (s2 + s / q + 1),
            1: lambda: s2 / (s2 + s / q + 1),
            2: lambda: (s / q) / (s2 + s / q + 1),
            3: lambda: (s2 + 1) / (s2 + s / q + 1),
            4: lambda: A * (s2 + (sa / q) * s + A) / (A * s2 + (sa / q) * s + 1),
            5: lambda: A * (A * s2 + (sa / q) * s + 1) / (s2 + (sa / q) * s + A),
            6: lambda: (s2 + s * A / q + 1) / (s2 + s / (A * q) + 1),
        }.get(kind, lambda: 0 * s)()
    elif order == 1:
        h = {
            0: lambda: 1 / (1 + s),
            1: lambda: s / (1 + s),
            4: lambda: A * (A + s) / (1 + A * s),
            5: lambda: A * (1 + A * s) / (A + s),
        }.get(kind, lambda: 0 * s)()
    else:
        h = 0 * s
    return np.abs(h), np.angle(h)


def matched(order, kind, fc, q, gain_db, fs):
    grid = np.array([k * (fs / 2.0) / 512 for k in range(513)])
    mag, _ = analog(order, kind, fc, q, gain_db, grid)
    with np.errstate(divide="ignore"):
        L = np.zeros(1024)
        L[:513] = np.log(mag)
        # upper part: L[0..510] reversed into L[513..1023]
        L[513:] = L[0:511][::-1]
        L[np.isinf(L)] = -100.0
    phi = -np.imag(scipy.signal.hilbert(L))[:513]

    ny = fs / 2.0
    req = [0, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, ny,
           fc, fc / 1.1, fc * 1.1, fc / 1.2, fc * 1.2, fc / 1.5, fc * 1.5, fc * 0.5,
           fc * 2, fc / 3, fc * 3, fc * 0.25, fc * 4]
    idx = set()
    for x in req:
        if x > ny:
            continue
        k = int(np.argmax(grid >= x))
        if grid[k] >= x:
            idx.add(k)
    idx = sorted(idx)
    rows, y = [], []
    for k in idx:
        w = 2 * math.pi * grid[k] / fs
        M, p = mag[k], phi[k]
        rows.append([-M * math.cos(p - w), -M * math.cos(p - 2 * w), 1, math.cos(w), math.cos(2 * w)])
        y.append(M * math.cos(p))
    x, *_ = scipy.linalg.lstsq(np.array(rows), np.array(y))
    return len(idx), stabilise([x[2], x[3], x[4], 1.0, x[0], x[1]])


def stabilise(c):
    """Mirror poles outside the unit circle to 1/conj(p), dividing the
    numerator by |p| so the magnitude response stays the same."""
    poles = np.roots([1.0, c[4], c[5]]) if c[5] != 0 else np.array([-c[4], 0.0])
    gain = 1.0
    out = []
    for p in poles:
        if abs(p) > 1:
            gain /= abs(p)
            p = 1 / np.conj(p)
        out.append(p)
    a = np.real(np.poly(out))
    return [c[0] * gain, c[1] * gain, c[2] * gain, 1.0, a[1], a[2]]


# --- compact designers -----------------------------------------------------

def compact(kind, f, gain_db, p, fs):
    f = min(max(f, 1.0), fs / 2)
    w0 = 2 * math.pi * f / fs
    c, s = math.cos(w0), math.sin(w0)
    A = 10.0 ** (gain_db / 40.0) if gain_db / 2 > -96 else 0.0
    if kind == "peak":
        bw = min(max(p, 0.0001), 4.0)
        al = s * math.sinh(LN2_HALF * bw * w0 / s)
        b = [1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A]
    elif kind in ("lowshelf", "highshelf"):
        S = min(max(p, 0.0001), 2.0)
        K = s * math.sqrt((A * A + 1) / S - (A - 1) ** 2)
        if kind == "lowshelf":
            b = [A * ((A + 1) - (A - 1) * c + K), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - K),
                 (A + 1) + (A - 1) * c + K, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - K]
        else:
            b = [A * ((A + 1) + (A - 1) * c + K), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - K),
                 (A + 1) - (A - 1) * c + K, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - K]
    else:
        al = s * math.sin(LN2_HALF * p * w0 / s)
        if kind == "lowpass":
            b = [(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al]
        else:
            b = [(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al]
    a0 = b[3]
    return [v / a0 for v in b]


def cascade(mode, order, kind, f, qscale, gain_db, fs):
    M = (order + 1) // 2
    gs = gain_db / M if kind in (4, 5, 6) else gain_db
    out = []
    for i in range(order // 2):
        q = -0.5 / math.cos((order + 2 * i + 1) * math.pi / (2 * order))
        if i == 0:
            q *= qscale
        out.append(section(2, kind, f, q, gs, fs) if mode == 0 else matched(2, kind, f, q, gs, fs)[1])
    if order % 2:
        out.append(section(1, kind, f, 1, gs, fs) if mode == 0 else matched(1, kind, f, 1, gs, fs)[1])
    return out


def fmt(v):
    return repr(float(v))


def write(path, rows):
    with open(path, "w") as fh:
        for r in rows:
            fh.write(",".join(fmt(v) for v in r) + "\n")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rates = [44100.0, 48000.0, 96000.0, 192000.0]

    rows = []
    for fs in rates:
        for kind in range(8):
            for f, q, g in [(1000.0, 0.7071067811865476, 0.0), (100.0, 2.0, 6.0), (8000.0, 0.5, -12.0), (15000.0, 1.3, 9.5)]:
                for order in (1, 2):
                    rows.append([order, kind, f, q, g, fs] + section(order, kind, f, q, g, fs))
    write(os.path.join(out, "sections.csv"), rows)

    rows = []
    for fs in (44100.0, 96000.0):
        for mode in (0, 1):
            for order, kind, f, qs, g in [(2, 0, 1000.0, 1.0, 0.0), (4, 5, 5000.0, 1.0, 6.0), (3, 1, 200.0, 1.2, 0.0),
                                          (5, 6, 2500.0, 0.8, -9.0), (1, 4, 300.0, 1.0, 4.0), (6, 0, 12000.0, 1.0, 0.0)]:
                secs = cascade(mode, order, kind, f, qs, g, fs)
                rows.append([mode, order, kind, f, qs, g, fs, len(secs)] + [v for s in secs for v in s])
    write(os.path.join(out, "cascades.csv"), rows)

    rows = []
    types = {"peak": 0, "lowshelf": 1, "highshelf": 2, "highpass": 3, "lowpass": 4}
    for fs in rates:
        for kind in types:
            for f, g, p in [(1800.0, 6.0, 2.0), (120.0, -9.0, 0.7), (6000.0, 12.0, 1.0), (19000.0, 3.0, 10.0), (0.2, -3.0, 0.5)]:
                if kind in ("lowpass", "highpass") and p > 3:
                    p = 1.5   # keep the low/high-pass inside its stable range
                c = compact(kind, f, g, p, fs)
                if abs(c[5]) < 1 and abs(c[4]) < 1 + c[5]:   # unstable designs are tested as properties
                    rows.append([types[kind], f, g, p, fs] + c)
    write(os.path.join(out, "compact.csv"), rows)

    rows = []
    for fs in rates:
        for order, kind, fc, q, g in [(2, 5, 12925.0, 0.84 * 0.70710678, -0.87), (2, 0, 1000.0, 0.7071067811865476, 0.0),
                                      (2, 1, 300.0, 0.9, 0.0), (2, 2, 2000.0, 1.5, 0.0), (2, 3, 5000.0, 2.0, 0.0),
                                      (2, 4, 400.0, 0.7, 6.0), (2, 6, 3000.0, 1.2, -8.0), (2, 6, 15000.0, 0.8, 10.0),
                                      (1, 0, 2000.0, 1.0, 0.0), (1, 1, 100.0, 1.0, 0.0), (1, 4, 500.0, 1.0, -6.0),
                                      (1, 5, 9000.0, 1.0, 4.0)]:
            n, c = matched(order, kind, fc, q, g, fs)
            rows.append([order, kind, fc, q, g, fs, n] + c)
    write(os.path.join(out, "matched.csv"), rows)

    rows = []
    freqs = [0.0, 50.0, 999.0, 1000.0, 1001.0, 7000.0, 20000.0]
    for order in (1, 2):
        for kind in range(8):
            mag, ph = analog(order, kind, 1000.0, 0.8, 5.0, freqs)
            for f, m, p in zip(freqs, mag, ph):
                rows.append([order, kind, 1000.0, 0.8, 5.0, f, m, p])
    write(os.path.join(out, "analog.csv"), rows)

    # Impulse responses of designed cascades (direct design) through sosfilt.
    rows = []
    for fs in (44100.0, 48000.0, 96000.0):
        for order, kind, f, qs, g in [(2, 0, 4000.0, 1.3517, 0.0), (1, 1, 40.0, 1.0, 0.0), (4, 6, 2000.0, 1.0, 9.0),
                                      (3, 5, 6000.0, 1.0, -6.0)]:
            secs = cascade(0, order, kind, f, qs, g, fs)
            sos = np.array([[s[0] / s[3], s[1] / s[3], s[2] / s[3], 1.0, s[4] / s[3], s[5] / s[3]] for s in secs])
            x = np.zeros(96)
            x[0] = 1.0
            h = scipy.signal.sosfilt(sos, x)
            rows.append([order, kind, f, qs, g, fs] + list(h))
    write(os.path.join(out, "impulses.csv"), rows)

    # Pole/zero response; the same poles, zeros and gain are in the C++ test.
    z = [0.5 + 0.5j, 0.5 - 0.5j, -1.0]
    p = [0.9 * np.exp(0.3j), 0.9 * np.exp(-0.3j), 0.2]
    k = 0.37
    ws = [0.0, 0.1, 0.3, 1.0, 2.0, 3.0]
    _, h = scipy.signal.freqz_zpk(z, p, k, worN=np.array(ws))
    # freqz_zpk evaluates k * prod(e^jw - z) / prod(e^jw - p): same form.
    rows = [[w, v.real, v.imag, abs(v), np.angle(v)] for w, v in zip(ws, h)]
    write(os.path.join(out, "polezero.csv"), rows)


if __name__ == "__main__":
    main()
