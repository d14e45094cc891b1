#pragma once

// Shared by the board unit tests: reading the reference tables written by
// board_units_reference.py, and the test inputs that script also builds
// (same formulas, evaluated in double and rounded to float).

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace QN::Test
{
inline std::vector<float> readFloats (const std::string& path)
{
    std::vector<float> data;
    if (FILE* f = std::fopen (path.c_str(), "rb"))
    {
        float buffer[4096];
        std::size_t n;
        while ((n = std::fread (buffer, sizeof (float), 4096, f)) > 0)
            data.insert (data.end(), buffer, buffer + n);
        std::fclose (f);
    }
    return data;
}

inline std::string referencePath (const std::string& name)
{
    return std::string (QN_BOARD_REFERENCE_DIR) + "/" + name;
}

struct Stereo
{
    std::vector<float> left, right;
};

/** Quiet hum, a sine between the gate's two thresholds, a loud sine, quiet again. */
inline Stereo gateInput (double fs)
{
    const auto n = static_cast<std::size_t> (0.6 * fs);
    Stereo s { std::vector<float> (n), std::vector<float> (n) };
    const double pi = 3.14159265358979323846;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / fs;
        double x = 0.01 * std::sin (2 * pi * 317 * t) * std::sin (2 * pi * 1733 * t);
        if (t >= 0.02 && t < 0.04)
            x = 0.2 * std::sin (2 * pi * 1000 * t);
        if (t >= 0.04 && t < 0.12)
            x = 0.6 * std::sin (2 * pi * 1000 * t);
        s.left[i] = static_cast<float> (x);
        s.right[i] = static_cast<float> (0.5 * x);
    }
    return s;
}
}
