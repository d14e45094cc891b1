#!/usr/bin/python3
"""Reference values for the low-frequency oscillator and the note values, written from
the oscillator's definition (not from the C++ code):

  table[i] = (sin((i / 2048 - 0.25) * 2pi) + 1) / 2      (single precision, 2pi as float)
  free rate = 14.5 * v**4.5 + 0.5                         (single precision)
  synced cycles per second = bpm / 60 * multiplier / 4   (multipliers: thirds as floats)
  per sample: phase += rate / fs (times cycles per beat when synced), wrap once,
              output = linear interpolation of the table at phase * 2048.

Writes tests/dsp/data/lfo_reference.csv:
  case, fs, synced, speed_or_note, bpm, sample, value
"""
import os
import numpy as np

f32 = np.float32
two_pi = f32(6.2831855)
i = np.arange(2048, dtype=f32)
table = ((np.sin(((i * f32(1.0 / 2048.0)) - f32(0.25)) * two_pi, dtype=f32) + f32(1)) * f32(0.5)).astype(f32)

multipliers = [0.5, float(f32(2) / f32(3)), 0.75, 1.0, float(f32(4) / f32(3)), 2.0,
               float(f32(8) / f32(3)), 3.0, 4.0, float(f32(16) / f32(3)), 6.0, 8.0,
               float(f32(32) / f32(3)), 12.0, 16.0, 32.0]


def free_rate(v):
    v = f32(v)
    return float(f32(f32(np.power(v, f32(4.5), dtype=f32)) * f32(14.5)) + f32(0.5))


def run(fs, increment, n):
    phase = 0.0
    out = np.empty(n)
    for k in range(n):
        phase += increment
        if phase >= 1.0:
            phase -= 1.0
        x = phase * 2048.0
        j = int(x)
        f = x - j
        out[k] = float(f32(float(table[j]) * (1.0 - f) + float(table[(j + 1) % 2048]) * f))
    return out


rows = []
case = 0
n = 4000
for fs in (44100.0, 48000.0, 96000.0):
    for v in (0.0, 0.35, 0.5, 0.75, 1.0):
        rate = free_rate(v)
        out = run(fs, rate / fs, n)
        for k in range(0, n, 41):
            rows.append((case, fs, 0, v, 0.0, k, out[k]))
        case += 1
    for bpm, note in ((120.0, 8), (97.3, 1), (180.0, 15), (60.0, 0), (133.0, 12)):
        beats_per_second = float(f32(f32(bpm) / f32(60.0)))
        inc = beats_per_second / fs * (multipliers[note] * 0.25)
        out = run(fs, inc, n)
        for k in range(0, n, 41):
            rows.append((case, fs, 1, note, bpm, k, out[k]))
        case += 1

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "data", "lfo_reference.csv"), "w") as fh:
    fh.write("case,fs,synced,speed_or_note,bpm,sample,value\n")
    for r in rows:
        fh.write("%d,%.1f,%d,%.17g,%.17g,%d,%.9g\n" % r)

# The free rate at the knob positions quoted for the Speed knob (0..10 plain).
for plain in (0, 2.5, 3.5, 5, 7.5, 10):
    print("speed %-4s -> %.5f Hz" % (plain, free_rate(plain / 10.0)))
