/*
 * Gives the painters their canvases, frame strips, shadows, text and PNG bytes. Fonts::load fills
 * three process-wide faces that the font getters read later, so it has to run before text that
 * should use the given files is drawn. A strip is one canvas that makeStrip paints frame by frame
 * through a callback; its caller may then turn it grey and encode it.
 */
#include "ArtCanvas.h"

namespace artgen
{
namespace
{
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (file.existsAsFile() && file.loadFileAsData (data) && data.getSize() > 0)
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    return nullptr;
}

// Built on first use, so a font asked for before load() finds a null face and takes the fallback.
juce::Typeface::Ptr& regularFace() { static juce::Typeface::Ptr p; return p; }
juce::Typeface::Ptr& boldFace() { static juce::Typeface::Ptr p; return p; }
juce::Typeface::Ptr& condensedFace() { static juce::Typeface::Ptr p; return p; }

juce::Font fontFrom (const juce::Typeface::Ptr& face, float height, int fallbackStyle)
{
    // The face is null after a missing, empty or unreadable file; JUCE's default font in the given
    // style then takes its place.
    if (face != nullptr)
        return juce::Font (face).withHeight (height);
    return juce::Font (height, fallbackStyle);
}
} // namespace

void Fonts::load (const juce::File& regular, const juce::File& bold, const juce::File& condensedBold)
{
    regularFace() = loadTypeface (regular);
    boldFace() = loadTypeface (bold);
    condensedFace() = loadTypeface (condensedBold);
}

juce::Font Fonts::regular (float height) { return fontFrom (regularFace(), height, juce::Font::plain); }
juce::Font Fonts::bold (float height) { return fontFrom (boldFace(), height, juce::Font::bold); }
juce::Font Fonts::condensed (float height)
{
    // Without a condensed face the bold one is used, which may itself fall back.
    return condensedFace() != nullptr ? fontFrom (condensedFace(), height, juce::Font::bold) : bold (height);
}

juce::Image makeCanvas (int width, int height)
{
    // The software type keeps the drawing in JUCE's own renderer, so pixels do not depend on the
    // platform's graphics system.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

juce::Image makeStrip (int frameWidth, int frameHeight, int frameCount, bool horizontal,
                       const std::function<void (juce::Graphics&, int)>& paintFrame)
{
    // Three frames of 40 x 30 make a strip of 120 x 30 laid out horizontally, or 40 x 90 stacked.
    auto strip = makeCanvas (horizontal ? frameWidth * frameCount : frameWidth,
                             horizontal ? frameHeight : frameHeight * frameCount);
    juce::Graphics g (strip);
    for (int i = 0; i < frameCount; ++i)
    {
        // Restores clip and origin after each frame; otherwise the offsets would add up from frame
        // to frame.
        juce::Graphics::ScopedSaveState save (g);
        const int x = horizontal ? frameWidth * i : 0;
        const int y = horizontal ? 0 : frameHeight * i;
        // The clip is given in strip coordinates, so it comes before the origin moves. It stops
        // shadows and glows from spilling into the neighbouring frame.
        g.reduceClipRegion (x, y, frameWidth, frameHeight);
        g.setOrigin (x, y);
        paintFrame (g, i);
    }
    return strip;
}

void dropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float radius,
                 juce::Point<float> offset)
{
    // JUCE's DropShadow takes whole pixels; a shadow drawn at three times the
    // logical size has enough resolution for that.
    juce::DropShadow shadow (colour, juce::jmax (1, juce::roundToInt (radius)),
                             { juce::roundToInt (offset.x), juce::roundToInt (offset.y) });
    shadow.drawForPath (g, path);
}

juce::Path circle (juce::Point<float> c, float radius)
{
    juce::Path p;
    p.addEllipse (c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f);
    return p;
}

void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Point<float> centre,
                     float tracking, juce::Colour colour)
{
    font = font.withExtraKerningFactor (tracking);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    auto bounds = glyphs.getBoundingBox (0, -1, true);
    // Centre on the cap height rather than the full box, as printed labels are.
    const float capHeight = font.getAscent() * 0.72f;
    // The text was laid out with its baseline at 0. Moving that baseline half a cap height below
    // the centre puts the middle of the capitals on it: an ascent of 20 gives a cap height of 14.4
    // and a shift of 7.2.
    glyphs.moveRangeOfGlyphs (0, -1, centre.x - bounds.getCentreX(), centre.y + capHeight * 0.5f);
    g.setColour (colour);
    glyphs.draw (g);
}

void makeGrey (juce::Image& image)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            auto c = data.getPixelColour (x, y);
            // Only the colour is replaced; alpha is carried over, so smooth edges and soft shadows
            // stay translucent.
            const auto grey = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (c.getPerceivedBrightness() * 255.0f));
            data.setPixelColour (x, y, juce::Colour (grey, grey, grey, c.getAlpha()));
        }
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    return out.getMemoryBlock();
}
} // namespace artgen
