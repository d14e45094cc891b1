// Generates the board's built-in impulse responses and writes them as a C++
// source file (float arrays, exact hexadecimal literals) plus raw float files.
//
// Everything is computed in double precision from fixed seeds with our own
// random generator, so a build always produces the same responses.
//
//   reverb:   140360 samples at 48 kHz (2.9 s) of a medium room: sparse early
//             reflections, then a diffuse noise tail that decays faster at high
//             frequencies; band-limited to about 60 Hz .. 10 kHz, no DC.
//   cabinets: 241 samples at 48 kHz each, fitted at that length to four
//             speaker-cabinet curves (low resonance, presence peak, steep
//             top-end roll-off), each with its own colour.
//
// Both are normalised as impulse-response files are: largest sample 1.0.
//
// Usage: qn_impulse_generator <output folder>

#include "CabinetFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr std::size_t reverbLength = 140360;
constexpr std::size_t cabinetLength = 241;

//==============================================================================
// splitmix64: small, portable and fully specified.
struct Random
{
    explicit Random (std::uint64_t seed) : state (seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    /** Uniform in (0, 1). */
    double uniform() { return (static_cast<double> (next() >> 11) + 0.5) / 9007199254740992.0; }

    double gaussian()
    {
        const double u = uniform(), v = uniform();
        return std::sqrt (-2.0 * std::log (u)) * std::cos (2.0 * pi * v);
    }

    std::uint64_t state;
};

//==============================================================================
// A second-order section (RBJ cookbook), direct form I, run in double.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    static Biquad make (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    static Biquad lowPass (double f, double q)
    {
        const double w = 2 * pi * f / fs, c = std::cos (w), al = std::sin (w) / (2 * q);
        return make ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al);
    }

    static Biquad highPass (double f, double q)
    {
        const double w = 2 * pi * f / fs, c = std::cos (w), al = std::sin (w) / (2 * q);
        return make ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
    }

    static Biquad bandPass (double f, double q)
    {
        const double w = 2 * pi * f / fs, c = std::cos (w), al = std::sin (w) / (2 * q);
        return make (al, 0, -al, 1 + al, -2 * c, 1 - al);
    }

    void run (std::vector<double>& x) const
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& s : x)
        {
            const double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = s; y2 = y1; y1 = y;
            s = y;
        }
    }
};

//==============================================================================
std::vector<double> makeReverb()
{
    std::vector<double> h (reverbLength, 0.0);

    // Early reflections: a handful of discrete arrivals between 7 and 85 ms,
    // each softened by a short low-pass kernel (absorbing walls).
    {
        Random rng (0x5EED0001);
        const int count = 28;
        for (int k = 0; k < count; ++k)
        {
            const double t = 0.007 + 0.078 * std::pow (rng.uniform(), 0.7);
            const double amplitude = (rng.uniform() < 0.5 ? -1.0 : 1.0) * (0.35 + 0.65 * rng.uniform())
                                     * std::exp (-t / 0.09);
            const auto at = static_cast<std::size_t> (t * fs);
            const double kernel[] = { 0.15, 0.35, 0.3, 0.15, 0.05 };
            for (std::size_t i = 0; i < 5; ++i)
                h[at + i] += amplitude * kernel[i];
        }
    }

    // Diffuse tail: noise in octave bands, each decaying with its own
    // reverberation time (high frequencies die first, as in a real room).
    {
        const double centres[] = { 125, 250, 500, 1000, 2000, 4000, 8000 };
        const double rt60[] = { 2.3, 2.2, 2.0, 1.75, 1.45, 1.05, 0.65 };
        const double bandGain[] = { 0.8, 1.0, 1.0, 0.95, 0.85, 0.7, 0.5 };
        const double onset = 0.018, rise = 0.07;

        for (std::size_t b = 0; b < 7; ++b)
        {
            Random rng (0x5EED0100 + b);
            std::vector<double> band (reverbLength);
            for (auto& s : band)
                s = rng.gaussian();
            const auto filter = Biquad::bandPass (centres[b], 1.1);
            filter.run (band);
            filter.run (band);

            for (std::size_t i = 0; i < reverbLength; ++i)
            {
                const double t = static_cast<double> (i) / fs;
                if (t < onset)
                    continue;
                const double fadeIn = t < onset + rise ? 0.5 - 0.5 * std::cos (pi * (t - onset) / rise) : 1.0;
                h[i] += 0.9 * bandGain[b] * fadeIn * band[i] * std::exp (-6.907755 * t / rt60[b]);
            }
        }
    }

    // Band limit: nothing below the guitar's range, nothing above 10 kHz.
    for (int pass = 0; pass < 2; ++pass)
    {
        Biquad::highPass (60.0, 0.7071).run (h);
        Biquad::lowPass (10000.0, 0.7071).run (h);
    }

    // Fade the last 80 ms to exactly zero (the tail is far below -60 dB there).
    const std::size_t fade = 3840;
    for (std::size_t i = 0; i < fade; ++i)
        h[reverbLength - 1 - i] *= 0.5 - 0.5 * std::cos (pi * static_cast<double> (i) / fade);

    // No DC at all: take out the remaining sum along the decay envelope.
    {
        std::vector<double> envelope (reverbLength);
        double sumH = 0, sumE = 0;
        for (std::size_t i = 0; i < reverbLength; ++i)
        {
            const double t = static_cast<double> (i) / fs;
            envelope[i] = t < 0.02 ? 0.0 : std::exp (-6.907755 * t / 2.0) * (reverbLength - i > fade ? 1.0 : 0.0);
            sumH += h[i];
            sumE += envelope[i];
        }
        for (std::size_t i = 0; i < reverbLength; ++i)
            h[i] -= sumH / sumE * envelope[i];
    }

    // Largest sample 1.0, as impulse-response files are normalised: the board's
    // reverb knob law (-72 dB to -30 dB of send) and its 0.8441 load factor are
    // made for that, and put the full send near the dry level.
    double peak = 0;
    for (auto s : h)
        peak = std::max (peak, std::abs (s));
    for (auto& s : h)
        s /= peak;
    return h;
}

//==============================================================================
// A cabinet's magnitude curve. A response of 241 samples (5 ms) cannot hold
// features narrower than about 150 Hz, so the low end is drawn as broad as
// that: a 12 dB per octave roll-off and a resonance of 0.8 octave.
struct CabinetCurve
{
    double lowCut;        // Hz, 12 dB per octave roll-off below
    double resonance;     // Hz, low resonance of the enclosure
    double resonanceDb;
    double midDipHz, midDipDb;
    double presenceHz, presenceDb;
    double highCut;       // Hz, cone roll-off starts here
    double highSlope;     // dB per octave above highCut
    std::uint64_t seed;   // cone break-up ripple
};

double bellDb (double f, double centre, double db, double octaves)
{
    const double x = std::log2 (f / centre) / octaves;
    return db * std::exp (-x * x);
}

struct CabinetShape
{
    explicit CabinetShape (const CabinetCurve& c) : curve (c)
    {
        // Small fixed ripple of the cone's break-up modes above 1.5 kHz.
        Random rng (curve.seed);
        for (int k = 0; k < 6; ++k)
        {
            rippleCentre[k] = 1500.0 * std::pow (2.0, 2.2 * rng.uniform());
            rippleDb[k] = (rng.uniform() - 0.5) * 6.0;
        }
    }

    double operator() (double frequency) const
    {
        const double f = std::max (1.0, frequency);
        double db = -10.0 * std::log10 (1.0 + std::pow (curve.lowCut / f, 4.0));
        db += bellDb (f, curve.resonance, curve.resonanceDb, 0.8);
        db += bellDb (f, curve.midDipHz, curve.midDipDb, 0.8);
        db += bellDb (f, curve.presenceHz, curve.presenceDb, 0.6);
        if (f > curve.highCut)
            db -= curve.highSlope * std::log2 (f / curve.highCut);
        for (int r = 0; r < 6; ++r)
            db += bellDb (f, rippleCentre[r], rippleDb[r], 0.12);
        return std::max (db, -90.0);
    }

    CabinetCurve curve;
    double rippleCentre[6] {}, rippleDb[6] {};
};

/** Fitted at the stored length, largest sample 1.0 (as impulse-response files
    are normalised; the amp model's gains are made for that). */
std::vector<double> makeCabinet (const CabinetCurve& curve)
{
    return ImpulseGeneration::fitCabinetResponse (CabinetShape (curve), cabinetLength, fs);
}

//==============================================================================
bool writeRaw (const std::string& path, const std::vector<float>& data)
{
    FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // Little-endian on every platform we build on (x86-64).
    const bool ok = std::fwrite (data.data(), sizeof (float), data.size(), f) == data.size();
    return std::fclose (f) == 0 && ok;
}

void writeArray (FILE* f, const std::vector<float>& data)
{
    for (std::size_t i = 0; i < data.size(); ++i)
        std::fprintf (f, "%af,%s", static_cast<double> (data[i]), (i % 8 == 7) ? "\n" : " ");
}

std::vector<float> toFloat (const std::vector<double>& x)
{
    return std::vector<float> (x.begin(), x.end());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    const auto reverb = toFloat (makeReverb());

    const CabinetCurve curves[4] = {
        // open-back 1x12: light low end, forward upper mids
        { 75.0, 130.0, 2.0, 600.0, -2.0, 2600.0, 4.0, 4800.0, 30.0, 0xCAB00001 },
        // 2x12: rounder, scooped mids, airy top
        { 80.0, 150.0, 2.5, 750.0, -4.5, 3100.0, 3.0, 5600.0, 26.0, 0xCAB00002 },
        // closed 4x12: big low thump, dark top
        { 60.0, 140.0, 4.0, 500.0, -1.5, 1900.0, 5.0, 4200.0, 34.0, 0xCAB00003 },
        // 1x10: tight, bright, nasal
        { 70.0, 145.0, 3.0, 1200.0, 2.5, 3600.0, 5.5, 6500.0, 28.0, 0xCAB00004 },
    };

    std::vector<std::vector<float>> cabinets;
    for (const auto& c : curves)
        cabinets.push_back (toFloat (makeCabinet (c)));

    if (! writeRaw (folder + "/reverb.f32", reverb))
        return 1;
    for (int i = 0; i < 4; ++i)
        if (! writeRaw (folder + "/cabinet" + std::to_string (i + 1) + ".f32", cabinets[static_cast<std::size_t> (i)]))
            return 1;

    const std::string source = folder + "/ImpulseData.cpp";
    FILE* f = std::fopen (source.c_str(), "w");
    if (f == nullptr)
        return 1;
    std::fprintf (f, "// Generated by qn_impulse_generator. Do not edit.\n"
                     "#include \"resources/impulses/Impulses.h\"\n\n"
                     "namespace QN\n{\nnamespace Impulses\n{\n"
                     "alignas (64) const float reverb[reverbLength] = {\n");
    writeArray (f, reverb);
    std::fprintf (f, "};\n\nalignas (64) const float cabinet[numCabinets][cabinetLength] = {\n");
    for (const auto& c : cabinets)
    {
        std::fprintf (f, "{\n");
        writeArray (f, c);
        std::fprintf (f, "},\n");
    }
    std::fprintf (f, "};\n}\n}\n");
    return std::fclose (f) == 0 ? 0 : 1;
}
