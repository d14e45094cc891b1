#include "dsp/Fft.h"
#include "resources/impulses/Impulses.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <unistd.h>
#include <cstring>
#include <vector>

namespace
{
using QN::Impulses::cabinet;
using QN::Impulses::reverb;

std::vector<float> reverbVector() { return { reverb, reverb + QN::Impulses::reverbLength }; }

// Power spectrum of x zero-padded to a power of two >= x.size().
std::vector<double> powerSpectrum (const std::vector<float>& x, std::size_t& fftSize)
{
    // The size is handed back because callers need it to turn bins into frequencies. The reverb's
    // 140360 samples give 262144; a 4096-sample input stays at 4096.
    fftSize = 1;
    while (fftSize < x.size())
        fftSize *= 2;
    QN::RealFft fft (fftSize);
    // Only x.size() samples are written below, so the zero padding rests on this array starting
    // out zeroed.
    auto in = QN::makeFftArray<float> (fftSize);
    auto out = QN::makeFftArray<std::complex<float>> (fftSize / 2 + 1);
    std::copy (x.begin(), x.end(), in.get());
    fft.forward (in.get(), out.get());
    std::vector<double> p (fftSize / 2 + 1);
    // A real input needs only the bins from 0 Hz to the Nyquist frequency. std::norm is the
    // squared magnitude, so levels in dB take 10 * log10, not 20.
    for (std::size_t k = 0; k < p.size(); ++k)
        p[k] = std::norm (std::complex<double> (out[k]));
    return p;
}

double bandShare (const std::vector<double>& p, std::size_t fftSize, double lo, double hi)
{
    double band = 0, total = 0;
    for (std::size_t k = 0; k < p.size(); ++k)
    {
        const double f = static_cast<double> (k) * 48000.0 / static_cast<double> (fftSize);
        total += p[k];
        // The band excludes its upper edge, so a band that is to hold the Nyquist bin at 24000 Hz
        // must end above it, hence the 24001 used below.
        if (f >= lo && f < hi)
            band += p[k];
    }
    return band / total;
}

TEST (BuiltInImpulses, LengthsAndRate)
{
    EXPECT_EQ (QN::Impulses::reverbLength, 140360u);
    EXPECT_EQ (QN::Impulses::cabinetLength, 241u);
    EXPECT_EQ (QN::Impulses::numCabinets, 4u);
    EXPECT_EQ (QN::Impulses::sampleRate, 48000.0);
    // These also prove that both are true arrays and not pointers, on which the byte comparisons
    // with sizeof depend.
    EXPECT_EQ (sizeof (reverb), 140360 * sizeof (float));
    EXPECT_EQ (sizeof (cabinet), 4 * 241 * sizeof (float));
}

// The generator is deterministic: running it again gives the very bytes that
// are compiled into the library.
TEST (BuiltInImpulses, GeneratorIsDeterministicAndMatchesTheEmbeddedData)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("qn_impulses_" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);
    const auto command = std::string ("\"") + QN_IMPULSE_GENERATOR + "\" \"" + folder.string() + "\"";
    ASSERT_EQ (std::system (command.c_str()), 0);

    const auto r = QN::Test::readFloats ((folder / "reverb.f32").string());
    // The length must match before memcmp reads 561440 bytes from the vector. A file that can't be
    // opened comes back empty and stops the test here.
    ASSERT_EQ (r.size(), QN::Impulses::reverbLength);
    EXPECT_EQ (0, std::memcmp (r.data(), reverb, sizeof (reverb)));
    for (int c = 0; c < 4; ++c)
    {
        // File names count from 1 and the array from 0: cabinet1.f32 belongs to cabinet[0].
        const auto cab = QN::Test::readFloats ((folder / ("cabinet" + std::to_string (c + 1) + ".f32")).string());
        ASSERT_EQ (cab.size(), QN::Impulses::cabinetLength);
        EXPECT_EQ (0, std::memcmp (cab.data(), cabinet[c], sizeof (cabinet[c]))) << c;
    }
    std::filesystem::remove_all (folder);
}

TEST (BuiltInImpulses, ReverbDecaysSmoothlyToSilence)
{
    const auto h = reverbVector();
    const std::size_t window = 4800; // 100 ms
    std::vector<double> energy;
    // Only full windows count: 140360 samples give 29, and the last 1160 samples are left out.
    for (std::size_t i = 0; i + window <= h.size(); i += window)
    {
        double e = 0;
        for (std::size_t k = i; k < i + window; ++k)
            e += static_cast<double> (h[k]) * h[k];
        energy.push_back (e);
    }
    const double peak = *std::max_element (energy.begin(), energy.end());
    // After the early part every 100 ms is quieter than the one before.
    for (std::size_t w = 3; w < energy.size(); ++w)
        EXPECT_LT (energy[w], energy[w - 1]) << "window " << w;
    // Roughly exponential: a decay between 15 and 40 dB per second.
    const double perWindowDb = 10 * std::log10 (energy[3] / energy[13]) / 10;
    // Windows 3 and 13 lie one second apart, so the ratio in dB is divided by ten steps: a 25 dB
    // drop gives 2.5 per window. The limits of 15 and 40 dB per second become 1.5 and 4.0.
    EXPECT_GT (perWindowDb, 1.5);
    EXPECT_LT (perWindowDb, 4.0);
    EXPECT_LT (10 * std::log10 (energy.back() / peak), -60.0);
    EXPECT_EQ (h.back(), 0.0f);
    for (auto v : h)
        ASSERT_TRUE (std::isfinite (v));
}

// Diffuse: past the early reflections the tail has no isolated spikes (its
// crest factor is that of noise, not of a sparse echo pattern).
TEST (BuiltInImpulses, ReverbTailIsDiffuse)
{
    const auto h = reverbVector();
    // Eight windows, from 0.2 s to 1 s.
    for (std::size_t start = 9600; start + 4800 <= 48000; start += 4800)
    {
        double e = 0, peak = 0;
        for (std::size_t k = start; k < start + 4800; ++k)
        {
            e += static_cast<double> (h[k]) * h[k];
            peak = std::max (peak, std::abs (static_cast<double> (h[k])));
        }
        // Peak over RMS. A lone spike in 4800 samples would give about 69 and a steady sine 1.41;
        // Gaussian noise of this length lies near 4.
        const double crest = peak / std::sqrt (e / 4800);
        EXPECT_LT (crest, 6.0) << "window at " << start;
        EXPECT_GT (crest, 2.0) << "window at " << start;
    }
}

TEST (BuiltInImpulses, ReverbIsBandLimitedWithoutDc)
{
    const auto h = reverbVector();
    // The start value 0.0 makes the sum run in double; 0.0f would add rounding errors to a result
    // that should nearly cancel.
    const double sum = std::accumulate (h.begin(), h.end(), 0.0);
    double absSum = 0;
    for (auto v : h)
        absSum += std::abs (v);
    // The sum is the gain at 0 Hz. It is measured against the absolute sum, the largest gain a
    // signal could meet, so the check doesn't depend on the response's level.
    EXPECT_LT (std::abs (sum), 1e-4 * absSum);

    std::size_t n = 0;
    const auto p = powerSpectrum (h, n);
    EXPECT_LT (bandShare (p, n, 0, 30), 1e-5);      // below -50 dB
    EXPECT_LT (bandShare (p, n, 16000, 24001), 1e-5);
    EXPECT_GT (bandShare (p, n, 100, 5000), 0.7);
}

// Normalised as impulse-response files are, largest sample 1.0: the board's reverb knob
// (a send of 42 v^0.9 - 72 dB, then the 0.8441 load gain) and the amp model's gains are
// made for that.
TEST (BuiltInImpulses, LargestSampleOfEveryResponseIsOne)
{
    auto largest = [] (const float* x, std::size_t n) {
        float m = 0;
        for (std::size_t i = 0; i < n; ++i)
            m = std::max (m, std::abs (x[i]));
        return m;
    };
    EXPECT_EQ (largest (reverb, QN::Impulses::reverbLength), 1.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ (largest (cabinet[c], QN::Impulses::cabinetLength), 1.0f) << "cabinet " << c;
}

// The reverb's mean power over 100 Hz .. 10 kHz, through the board's send at the knob's
// top and at its start-up value 4.0: about the dry level at 10, far below it at 4.0.
TEST (BuiltInImpulses, ReverbSendFollowsTheKnobAgainstTheDryLevel)
{
    std::size_t n = 0;
    const auto p = powerSpectrum (reverbVector(), n);
    double power = 0;
    int bins = 0;
    for (std::size_t k = 0; k < p.size(); ++k)
    {
        const double f = static_cast<double> (k) * 48000.0 / static_cast<double> (n);
        if (f >= 100.0 && f <= 10000.0)
            power += p[k], ++bins;
    }
    const double responseDb = 10 * std::log10 (power / bins) + 20 * std::log10 (0.84410155);
    auto sendDb = [] (double knob) { return 42.0 * std::pow (knob / 10.0, 0.9) - 72.0; };
    EXPECT_NEAR (responseDb + sendDb (10.0), 0.0, 3.0);
    EXPECT_GE (responseDb + sendDb (4.0), -26.0);
    EXPECT_LE (responseDb + sendDb (4.0), -20.0);
}

TEST (BuiltInImpulses, CabinetsAreFourDistinctSpeakerColours)
{
    std::vector<std::vector<double>> spectra;
    for (int c = 0; c < 4; ++c)
    {
        std::vector<float> h (cabinet[c], cabinet[c] + QN::Impulses::cabinetLength);
        h.resize (4096, 0.0f);
        std::size_t n = 0;
        const auto p = powerSpectrum (h, n);
        auto db = [&] (double f) { return 10 * std::log10 (p[static_cast<std::size_t> (f * n / 48000.0)] + 1e-30); };

        const double sum = std::accumulate (cabinet[c], cabinet[c] + QN::Impulses::cabinetLength, 0.0);
        EXPECT_LT (std::abs (sum), 1e-4) << "cabinet " << c << " passes DC";
        // A speaker's shape: weak lows, strongest between 1.5 and 4 kHz,
        // steep loss above the cone's range.
        EXPECT_LT (db (40), db (1000) - 6) << c;
        EXPECT_LT (db (12000), db (2500) - 25) << c;
        EXPECT_LT (db (20000), db (2500) - 45) << c;
        std::vector<double> curve;
        for (double f = 80; f < 10000; f *= 1.1)
            curve.push_back (db (f));
        spectra.push_back (curve);
    }
    for (std::size_t a = 0; a < 4; ++a)
        for (std::size_t b = a + 1; b < 4; ++b)
        {
            double largest = 0;
            for (std::size_t k = 0; k < spectra[a].size(); ++k)
                largest = std::max (largest, std::abs (spectra[a][k] - spectra[b][k]));
            EXPECT_GT (largest, 3.0) << "cabinets " << a << " and " << b << " sound alike";
        }
}
} // namespace
