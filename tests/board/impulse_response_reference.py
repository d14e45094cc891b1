#!/usr/bin/python3
"""Checks the board's generated impulse responses against what they are meant to be.

Independent of the generator: the four cabinet curves are restated here from their
definition (12 dB per octave low cut, a 0.8-octave low resonance, mid bell, presence
bell, top-end slope, six narrow cone ripples drawn from a splitmix64 sequence), and the
responses are measured with numpy from the raw float files the build writes.

- every response has its largest sample magnitude at 1.0 (as impulse-response files are
  normalised; the amp model's gains and the reverb knob are made for that) and no DC;
- each cabinet follows its own curve within 2 dB from 80 Hz to 6 kHz (levels relative to
  1 kHz), has a clear low resonance, is no brighter than its curve from 6.5 to 20 kHz, and the
  four differ from each other;
- through the whole amp at a low level (the amp model's linear part, from the formulas of
  board_units_reference.py), 100 Hz is no more than 9 dB below 1 kHz for any model and no
  more than 6 dB on average, and 10 kHz at least 15 dB below;
- the reverb's mean power from 100 Hz to 10 kHz, through the board's send (42 v^0.9 - 72 dB
  and the 0.8441 load gain), is within 3 dB of the dry level at 10 and between -26 and
  -20 dB at the start-up value 4.0.

Prints the measured figures. Exit status 1 on any failure.

Run: python3 impulse_response_reference.py <generated impulse folder>
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import board_units_reference as amp  # noqa: E402  (the amp model's formulas)

FS = 48000.0
LOAD_GAIN = 0.84410155
CABINET_LENGTH = 241
REVERB_LENGTH = 140360
TABLE_FREQUENCIES = (63, 80, 100, 125, 250, 1000, 2000, 3000, 5000, 8000, 10000)

# low cut, resonance (Hz, dB), mid bell (Hz, dB), presence (Hz, dB), high cut, slope (dB/octave), ripple seed
CURVES = (
    (75.0, 130.0, 2.0, 600.0, -2.0, 2600.0, 4.0, 4800.0, 30.0, 0xCAB00001),
    (80.0, 150.0, 2.5, 750.0, -4.5, 3100.0, 3.0, 5600.0, 26.0, 0xCAB00002),
    (60.0, 140.0, 4.0, 500.0, -1.5, 1900.0, 5.0, 4200.0, 34.0, 0xCAB00003),
    (70.0, 145.0, 3.0, 1200.0, 2.5, 3600.0, 5.5, 6500.0, 28.0, 0xCAB00004),
)

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def splitmix_uniform(seed):
    state = seed
    mask = (1 << 64) - 1
    while True:
        state = (state + 0x9E3779B97F4A7C15) & mask
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
        z ^= z >> 31
        yield ((z >> 11) + 0.5) / 9007199254740992.0


def bell(f, centre, db, octaves):
    x = np.log2(f / centre) / octaves
    return db * np.exp(-x * x)


def curve_db(index, f):
    low_cut, res, res_db, mid, mid_db, presence, presence_db, high_cut, slope, seed = CURVES[index]
    u = splitmix_uniform(seed)
    ripples = []
    for _ in range(6):
        centre = 1500.0 * 2.0 ** (2.2 * next(u))
        ripples.append((centre, (next(u) - 0.5) * 6.0))
    f = np.maximum(1.0, np.asarray(f, dtype=np.float64))
    db = -10.0 * np.log10(1.0 + (low_cut / f) ** 4)
    db += bell(f, res, res_db, 0.8) + bell(f, mid, mid_db, 0.8) + bell(f, presence, presence_db, 0.6)
    db -= np.where(f > high_cut, slope * np.log2(np.maximum(f, high_cut) / high_cut), 0.0)
    for centre, ripple_db in ripples:
        db += bell(f, centre, ripple_db, 0.12)
    return np.maximum(db, -90.0)


def response_db(h, f):
    n = np.arange(len(h))
    spectrum = np.exp(-2j * np.pi * np.outer(np.asarray(f, dtype=np.float64), n) / FS) @ h
    return 20.0 * np.log10(np.abs(spectrum))


def amp_linear(model, f):
    """The amp model's whole road at a low level, where it is linear: input high-pass,
    emphasis, both waveshapers at their slope at 0 (-0.79618573 each), the drive and post
    low-passes, the output high-pass and the equaliser; the gains and compressors are
    the same at every frequency and drop out of a level relative to 1 kHz."""
    q, low_shelf, peak1, peak2 = amp.MODELS[model][:4]
    z = np.exp(2j * np.pi * np.asarray(f, dtype=np.float64) / FS)

    def h(b, a):
        b, a = np.asarray(b, dtype=np.float64), np.asarray(a, dtype=np.float64)
        return np.polyval(b[::-1], 1 / z) / np.polyval(a[::-1], 1 / z)

    b, a = amp.cookbook2("lp", 4000, amp.butterworth_q(2, 0, 1.3517), FS)
    low_pass = h(b, a)
    c = 1 - math.exp(-10000 / FS)
    k = float(np.float32(4) * np.float32(q) * np.float32(q) - np.float32(1))
    emphasis = 1 + (1 - c / (1 - (1 - c) / z)) * k
    equaliser = h(*amp.low_shelf(362, low_shelf, 0.4, FS)) * h(*amp.peak(1020, peak1, 1.4, FS)) * h(*amp.peak(8100, peak2, 2.7, FS))
    return (h(*amp.first_order_highpass(40, FS)) * emphasis * low_pass * low_pass
            * h(*amp.first_order_highpass(20, FS)) * equaliser)


def read(folder, name, length):
    data = np.fromfile(os.path.join(folder, name), dtype="<f4")
    check(len(data) == length, "%s has %d samples, not %d" % (name, len(data), length))
    return data.astype(np.float64)


def main():
    folder = sys.argv[1]
    cabinets = [read(folder, "cabinet%d.f32" % (i + 1), CABINET_LENGTH) for i in range(4)]
    reverb = read(folder, "reverb.f32", REVERB_LENGTH)

    for name, h in [("cabinet %d" % (i + 1), c) for i, c in enumerate(cabinets)] + [("reverb", reverb)]:
        check(np.max(np.abs(h)) == 1.0, "%s: largest sample %.6f, not 1.0" % (name, np.max(np.abs(h))))
        check(abs(np.sum(h)) <= 1e-5 * np.sum(np.abs(h)), "%s passes DC (sum %.3g)" % (name, np.sum(h)))

    fit_band = np.geomspace(80.0, 6000.0, 400)
    top_band = np.arange(6500.0, 20000.0, 10.0)
    compare_band = np.geomspace(80.0, 10000.0, 200)
    shapes = []
    print("cabinet levels relative to 1 kHz (dB):")
    print("  Hz      " + " ".join("%7d" % f for f in TABLE_FREQUENCIES))
    for i, h in enumerate(cabinets):
        name = "cabinet %d" % (i + 1)
        at_1k = response_db(h, [1000.0])[0]
        curve_1k = curve_db(i, [1000.0])[0]
        table = response_db(h, TABLE_FREQUENCIES) - at_1k
        print("  cab %d   " % (i + 1) + " ".join("%+7.1f" % v for v in table))
        print("  curve   " + " ".join("%+7.1f" % v for v in curve_db(i, TABLE_FREQUENCIES) - curve_1k))

        deviation = (response_db(h, fit_band) - at_1k) - (curve_db(i, fit_band) - curve_1k)
        worst = int(np.argmax(np.abs(deviation)))
        print("          follows its curve from 80 Hz to 6 kHz within %.2f dB (worst at %.0f Hz)"
              % (abs(deviation[worst]), fit_band[worst]))
        check(np.all(np.abs(deviation) <= 2.0),
              "%s leaves its curve by %+.2f dB at %.0f Hz" % (name, deviation[worst], fit_band[worst]))

        # A low resonance: a maximum below 300 Hz at or above the 1 kHz level, standing
        # clear of the dip that follows it.
        low = np.geomspace(60.0, 1000.0, 300)
        levels = response_db(h, low) - at_1k
        peak_at = int(np.argmax(np.where(low <= 300.0, levels, -1e9)))
        dip = np.min(levels[peak_at:])
        print("          low resonance %+.1f dB at %.0f Hz, %.1f dB above the dip after it"
              % (levels[peak_at], low[peak_at], levels[peak_at] - dip))
        check(levels[peak_at] >= 0.0 and levels[peak_at] - dip >= 2.0,
              "%s has no clear low resonance (%+.1f dB at %.0f Hz, dip %+.1f dB)" % (name, levels[peak_at], low[peak_at], dip))

        brighter = (response_db(h, top_band) - at_1k) - (curve_db(i, top_band) - curve_1k)
        check(np.max(brighter) <= 1.0, "%s is %.1f dB brighter than its curve at %.0f Hz"
              % (name, np.max(brighter), top_band[int(np.argmax(brighter))]))
        shapes.append(response_db(h, compare_band) - at_1k)

    for a in range(4):
        for b in range(a + 1, 4):
            check(np.max(np.abs(shapes[a] - shapes[b])) > 3.0, "cabinets %d and %d sound alike" % (a + 1, b + 1))

    print("whole amp at a low level, with its cabinet, relative to 1 kHz (dB):")
    lows = []
    for i, h in enumerate(cabinets):
        f = np.array([100.0, 1000.0, 10000.0])
        levels = 20 * np.log10(np.abs(amp_linear(i + 1, f))) + response_db(h, f)
        low, top = levels[0] - levels[1], levels[2] - levels[1]
        print("  Amp #%d: 100 Hz %+.1f, 10 kHz %+.1f" % (i + 1, low, top))
        check(low >= -9.0, "Amp #%d: 100 Hz %.1f dB below 1 kHz" % (i + 1, -low))
        check(top <= -15.0, "Amp #%d: 10 kHz only %.1f dB below 1 kHz" % (i + 1, -top))
        lows.append(low)
    check(np.mean(lows) >= -6.0, "the amps' 100 Hz on average %.1f dB below 1 kHz" % -np.mean(lows))

    size = 1 << 18
    power = np.abs(np.fft.rfft(reverb * LOAD_GAIN, size)) ** 2
    bins = np.arange(len(power)) * FS / size
    band = (bins >= 100.0) & (bins <= 10000.0)
    response = 10 * np.log10(np.mean(power[band]))
    print("reverb send against the dry level (mean power, 100 Hz to 10 kHz):")
    for knob, lowest, highest in ((10.0, -3.0, 3.0), (4.0, -26.0, -20.0)):
        wet = response + 42.0 * (knob / 10.0) ** 0.9 - 72.0
        print("  Reverb %4.1f: %+.1f dB" % (knob, wet))
        check(lowest <= wet <= highest, "Reverb %.1f: wet %.1f dB, not within %g .. %g dB" % (knob, wet, lowest, highest))

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
