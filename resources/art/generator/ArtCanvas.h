#pragma once
// Drawing helpers shared by the art painters: deterministic noise, fonts,
// shadows and film-strip assembly. Everything here must give the same pixels
// on every run, so nothing reads the clock, the system fonts or random seeds.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace artgen
{
/** Small deterministic generator (xorshift32) for sparkle and texture. */
class Rng
{
public:
    explicit Rng (uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}
    uint32_t nextInt()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    /** Uniform in [0, 1). */
    float nextFloat() { return (float) (nextInt() >> 8) / 16777216.0f; }

private:
    uint32_t state;
};

/** Fonts used for silkscreen text. Loaded once from the font files given on
    the command line; without them the painters use JUCE's own sans-serif. */
struct Fonts
{
    static void load (const juce::File& regular, const juce::File& bold, const juce::File& condensedBold);
    static juce::Font regular (float height);
    static juce::Font bold (float height);
    static juce::Font condensed (float height);
};

/** A blank transparent ARGB canvas. */
juce::Image makeCanvas (int width, int height);

/** Draws frameCount frames of frameWidth x frameHeight into one strip, either
    stacked top to bottom or laid left to right. The painter gets the frame
    index and a graphics context whose origin is the frame's top-left corner. */
juce::Image makeStrip (int frameWidth, int frameHeight, int frameCount, bool horizontal,
                       const std::function<void (juce::Graphics&, int frame)>& paintFrame);

/** Soft shadow under a path (blurred, offset). */
void dropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float radius,
                 juce::Point<float> offset);

/** A circle path centred on c. */
juce::Path circle (juce::Point<float> c, float radius);

/** Text drawn with a letter-spacing factor, centred on the given point. */
void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> centre,
                     float tracking, juce::Colour colour);

/** Converts to 8-bit grey with alpha (what a monochrome strip holds). */
void makeGrey (juce::Image& image);

/** PNG bytes of an image. */
juce::MemoryBlock encodePng (const juce::Image& image);
} // namespace artgen
