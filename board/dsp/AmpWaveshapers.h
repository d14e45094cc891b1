#pragma once

/** The amp's cubic transfer curve, without any limit. */
inline float ampWaveshaper (float x) noexcept
{
    return x * (x * (0.38944033f * x - 0.21108556f) - 0.79618573f);
}

/** The same curve held flat beyond its two turning points, so that a large
    input stays at the curve's extreme instead of folding back. */
inline float ampWaveshaperStage (float x) noexcept
{
    if (x <= -0.664383f)
        return 0.32159013f;
    if (x >= 1.0257316f)
        return -0.618478f;
    return ampWaveshaper (x);
}
