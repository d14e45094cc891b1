#!/usr/bin/python3
"""Reference outputs of the chorus/vibrato delay, the phase-vibe chain, the tremolo and
auto-pan law and the delay pedal's echo ring, written from their definitions with numpy
and scipy (not from the C++ code). Writes tests/pedals/data/modulation_reference.csv:

  kind, case, fs, channel, sample, value

Inputs shared with the C++ test (both sides compute them from these formulas):
  x[k]  = sin(2 pi 440 k / fs) + 0.3 sin(2 pi 1234 k / fs)          (left / mono)
  xr[k] = 0.5 sin(2 pi 330 k / fs)                                   (right)
  m[k]  = 0.5 + 0.45 sin(2 pi 2.3 k / fs)                            (chorus, tremolo)
  mp[k] = 0.5 + 0.5 sin(2 pi 1.7 k / fs)                             (phase-vibe)
"""
import math
import os
import numpy as np
from scipy import signal

N = 6000
STEP = 31
rows = []


def inputs(fs):
    k = np.arange(N)
    x = np.sin(2 * np.pi * 440 * k / fs) + 0.3 * np.sin(2 * np.pi * 1234 * k / fs)
    xr = 0.5 * np.sin(2 * np.pi * 330 * k / fs)
    m = 0.5 + 0.45 * np.sin(2 * np.pi * 2.3 * k / fs)
    mp = 0.5 + 0.5 * np.sin(2 * np.pi * 1.7 * k / fs)
    return x, xr, m, mp


def emit(kind, case, fs, channel, y):
    for k in range(0, len(y), STEP):
        rows.append((kind, case, fs, channel, k, y[k]))


# --- chorus / vibrato: delay base + sweep m, linear interpolation, equal-power mix
for case, fs in enumerate((44100.0, 48000.0, 96000.0)):
    x, xr, m, mp = inputs(fs)
    base = math.floor(fs * 0.0001 + 0.5)
    sweep = math.floor(fs * 0.008 + 0.5)
    for wet_case, wet in enumerate((1.0, 0.5)):
        out = np.empty(N)
        for k in range(N):
            t = base + sweep * m[k]
            # x delayed by t samples (zero before the start), linear between floor and floor + 1
            n0 = int(t)
            f = t - n0
            a = x[k - n0] if k - n0 >= 0 else 0.0
            b = x[k - n0 - 1] if k - n0 - 1 >= 0 else 0.0
            out[k] = math.sqrt(1 - wet) * x[k] + math.sqrt(wet) * (a + f * (b - a))
        emit("chorus", case * 2 + wet_case, fs, 0, out)

# --- phase-vibe: three first-order all-passes (c - z^-1) / (1 - c z^-1) with feedback
for case, fs in enumerate((44100.0, 48000.0, 96000.0)):
    x, xr, m, mp = inputs(fs)
    rng = 2 * np.pi * 770 / fs
    bases = (2 * np.pi * 50 / fs, 2 * np.pi * 50 / fs + 0.01 * rng)
    ranges = (rng, 0.98 * rng)
    for ch, sig in enumerate((x, xr)):
        p = [0.0] * 3
        q = [0.0] * 3
        out = np.empty(N)
        for k in range(N):
            w = bases[ch] + ranges[ch] * mp[k]
            c = (1 - w) / (1 + w)
            v = sig[k] + 0.392 * q[2]
            for s in range(3):
                y = c * (v + q[s]) - p[s]
                q[s] = y
                p[s] = v
                v = y
            out[k] = (v + sig[k]) * 0.7490054920860318
        emit("phasevibe", case, fs, ch, out)

# --- tremolo and auto-pan: g = 2 h, h the centred modulation
for case, fs in enumerate((48000.0,)):
    x, xr, m, mp = inputs(fs)
    g = 2.0 * m
    emit("tremolo", case, fs, 0, x * g)
    emit("tremolo", case, fs, 1, xr * g)
    left = np.where(g > 1, x * (2 - g), x + xr * (1 - g))
    right = np.where(g > 1, xr + x * (g - 1), xr * g)
    emit("autopan", case, fs, 0, left)
    emit("autopan", case, fs, 1, right)


# --- delay line: ring of round(1.5 fs) at speed s, input low-pass, two low-passes in the loop
def lowpass(f, bw, fs):
    w0 = 2 * np.pi * f / fs
    c, s = np.cos(w0), np.sin(w0)
    alpha = s * np.sin(np.log(2) / 2 * bw * w0 / s)
    a0 = 1 + alpha
    return np.array([(1 - c) / 2, 1 - c, (1 - c) / 2]) / a0, np.array([1.0, -2 * c / a0, (1 - alpha) / a0])


def delay_line(x, fs, speed, feedback):
    length = int(math.floor(fs * 1.5 + 0.5))
    ring = np.zeros(length)
    b, a = lowpass(1800, 0.92, fs)
    xin = signal.lfilter(b, a, x)
    secs = [lowpass(1800, 2.0, fs), lowpass(2800, 0.92, fs)]
    zi = [signal.lfilter_zi(*s) * 0 for s in secs]
    pos = 0.0
    out = np.empty(len(x))
    for i in range(len(x)):
        j = int(pos)
        f = pos - j
        va, vb = ring[(j + 1) % length], ring[(j + 2) % length]
        w = va + f * (vb - va)
        for s, (sb, sa) in enumerate(secs):
            y, zi[s] = signal.lfilter(sb, sa, [w], zi=zi[s])
            w = y[0]
        newpos = pos + speed
        while j < newpos:
            ring[j % length] = w * feedback + xin[i]
            j += 1
        pos = newpos - length if newpos >= length else newpos
        out[i] = w
    return out


delay_cases = ((48000.0, 0.2, 0.25), (44100.0, 0.05, 0.0), (96000.0, 0.1, 0.64))
for case, (fs, t, fb) in enumerate(delay_cases):
    n = int(fs * t * 1.125 * 2.6)
    x = np.zeros(n)
    x[0] = 1.0
    x[1:200] = 0.25 * np.sin(2 * np.pi * 700 * np.arange(1, 200) / fs)
    out = delay_line(x, fs, 2.0 / (1.5 * t), fb)
    for k in range(0, n, 23):
        rows.append(("delay", case, fs, 0, k, out[k]))

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "data", "modulation_reference.csv"), "w") as fh:
    fh.write("kind,case,fs,channel,sample,value\n")
    for r in rows:
        fh.write("%s,%d,%.1f,%d,%d,%.12g\n" % r)
print(len(rows), "rows")
