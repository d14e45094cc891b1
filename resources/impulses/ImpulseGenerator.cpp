// Generates the board's built-in impulse responses and writes them as a C++
// source file (float arrays, exact hexadecimal literals) plus raw float files.
//
// Everything is computed in double precision from fixed seeds with our own
// random generator, so a build always produces the same responses.
//
//   reverb:   140360 samples at 48 kHz (2.9 s) of a medium room: sparse early
//             reflections, then a diffuse noise tail that decays faster at high
//             frequencies; band-limited to about 60 Hz .. 10 kHz, no DC.
//   cabinets: 241 samples at 48 kHz each, minimum-phase responses of four
//             speaker-cabinet curves (low resonance, presence peak, steep
//             top-end roll-off), each with its own colour.
//
// Usage: qn_impulse_generator <output folder>

#include <algorithm>
#include <cmath>
#include <complex>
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
// Iterative radix-2 complex FFT (size a power of two); inverse is unscaled.
void fft (std::vector<std::complex<double>>& a, bool inverse)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = 2 * pi / static_cast<double> (len) * (inverse ? 1 : -1);
        const std::complex<double> wl (std::cos (angle), std::sin (angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1);
            for (std::size_t j = 0; j < len / 2; ++j)
            {
                const auto u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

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

    // Loudness: a root-sum-square of 12 puts white noise through the full
    // send (-30 dB, then the board's 0.8441 load factor) about 10 dB below the
    // dry signal.
    double energy = 0;
    for (auto s : h)
        energy += s * s;
    const double scale = 12.0 / std::sqrt (energy);
    for (auto& s : h)
        s *= scale;
    return h;
}

//==============================================================================
struct CabinetCurve
{
    double lowCut;        // Hz, 4th-order roll-off below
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

std::vector<double> makeCabinet (const CabinetCurve& curve)
{
    const std::size_t n = 4096;
    std::vector<double> logMagnitude (n / 2 + 1);

    // Small fixed ripple of the cone's break-up modes above 1.5 kHz.
    Random rng (curve.seed);
    double rippleCentre[6], rippleDb[6];
    for (int k = 0; k < 6; ++k)
    {
        rippleCentre[k] = 1500.0 * std::pow (2.0, 2.2 * rng.uniform());
        rippleDb[k] = (rng.uniform() - 0.5) * 6.0;
    }

    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        const double f = std::max (1.0, static_cast<double> (k) * fs / n);
        double db = 0.0;
        db += -40.0 * std::log10 (1.0 + std::pow (curve.lowCut / f, 4.0)) / 2.0;
        db += bellDb (f, curve.resonance, curve.resonanceDb, 0.5);
        db += bellDb (f, curve.midDipHz, curve.midDipDb, 0.8);
        db += bellDb (f, curve.presenceHz, curve.presenceDb, 0.6);
        if (f > curve.highCut)
            db -= curve.highSlope * std::log2 (f / curve.highCut);
        for (int r = 0; r < 6; ++r)
            db += bellDb (f, rippleCentre[r], rippleDb[r], 0.12);
        db = std::max (db, -90.0);
        logMagnitude[k] = db / 20.0 * std::log (10.0);
    }

    // Minimum phase through the real cepstrum: fold the cepstrum onto positive
    // times, then exponentiate the spectrum back.
    std::vector<std::complex<double>> a (n);
    for (std::size_t k = 0; k < n; ++k)
        a[k] = logMagnitude[k <= n / 2 ? k : n - k];
    fft (a, true);
    for (auto& v : a)
        v /= static_cast<double> (n);
    for (std::size_t i = 1; i < n / 2; ++i)
    {
        a[i] *= 2.0;
        a[n - i] = 0.0;
    }
    fft (a, false);
    for (auto& v : a)
        v = std::exp (v);
    fft (a, true);

    std::vector<double> h (cabinetLength);
    const std::size_t fade = 64;
    for (std::size_t i = 0; i < cabinetLength; ++i)
    {
        double w = 1.0;
        if (i >= cabinetLength - fade)
            w = 0.5 + 0.5 * std::cos (pi * static_cast<double> (i - (cabinetLength - fade) + 1) / (fade + 1));
        h[i] = a[i].real() / static_cast<double> (n) * w;
    }

    // A speaker passes no DC; truncation to 241 samples leaves some. Take it
    // out along a smooth window so that the low end keeps its shape.
    {
        double sumH = 0, sumW = 0;
        std::vector<double> w (cabinetLength);
        for (std::size_t i = 0; i < cabinetLength; ++i)
        {
            const double s = std::sin (pi * static_cast<double> (i + 1) / (cabinetLength + 1));
            w[i] = s * s;
            sumH += h[i];
            sumW += w[i];
        }
        for (std::size_t i = 0; i < cabinetLength; ++i)
            h[i] -= sumH / sumW * w[i];
    }

    // Unity at the loudest frequency of the truncated response.
    std::vector<std::complex<double>> spectrum (n);
    for (std::size_t i = 0; i < cabinetLength; ++i)
        spectrum[i] = h[i];
    fft (spectrum, false);
    double peak = 0;
    for (std::size_t k = 0; k <= n / 2; ++k)
        peak = std::max (peak, std::abs (spectrum[k]));
    for (auto& s : h)
        s /= peak;
    return h;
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
        { 75.0, 115.0, 3.0, 600.0, -2.0, 2600.0, 4.0, 4800.0, 30.0, 0xCAB00001 },
        // 2x12: rounder, scooped mids, airy top
        { 70.0, 105.0, 4.5, 750.0, -4.5, 3100.0, 3.0, 5600.0, 26.0, 0xCAB00002 },
        // closed 4x12: big low thump, dark top
        { 60.0, 95.0, 6.0, 500.0, -1.5, 1900.0, 5.0, 4200.0, 34.0, 0xCAB00003 },
        // 1x10: tight, bright, nasal
        { 110.0, 140.0, 2.0, 1200.0, 2.5, 3600.0, 5.5, 6500.0, 28.0, 0xCAB00004 },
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
