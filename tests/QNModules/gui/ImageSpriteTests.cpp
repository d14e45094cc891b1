// Film-strip geometry, frame selection, the one-size cache and sharp drawing.
#include "GuiTestSupport.h"
#include "QNModules/gui/ImageResize.h"
#include "QNModules/gui/ImageSprite.h"

#include <gtest/gtest.h>

using QN::ImageSprite;
using QN::GuiTest::numberedStrip;

TEST (ImageSprite, GeometryOfStrips)
{
    // The power switch strip: 48 x 96, 2 frames, factor 2 -> 24 x 24.
    ImageSprite power (numberedStrip (48, 48, 2), 2, 2, false);
    EXPECT_EQ (power.getFrameWidth(), 48);
    EXPECT_EQ (power.getFrameHeight(), 48);
    EXPECT_EQ (power.getLogicalFrameBounds(), juce::Rectangle<int> (0, 0, 24, 24));
    // An empty active area becomes the whole logical frame.
    EXPECT_EQ (power.getActiveArea(), juce::Rectangle<int> (0, 0, 24, 24));

    // Footswitch: 216 x 720, 3 frames at factor 3, area (3, 2, 42, 42).
    ImageSprite foot (numberedStrip (216, 240, 3), 3, 3, false, { 3, 2, 42, 42 });
    EXPECT_EQ (foot.getLogicalFrameBounds(), juce::Rectangle<int> (0, 0, 72, 80));
    EXPECT_EQ (foot.getScaledArea (72, 80), juce::Rectangle<int> (3, 2, 42, 42));
    EXPECT_EQ (foot.getScaledArea (144, 160), juce::Rectangle<int> (6, 4, 84, 84));

    // A horizontal 21-frame meter strip.
    ImageSprite meter (numberedStrip (42, 210, 21, true), 3, 21, true);
    EXPECT_EQ (meter.getLogicalFrameBounds(), juce::Rectangle<int> (0, 0, 14, 70));

    // Missing image, zero frames or factor: no division by zero, nothing drawn.
    ImageSprite empty ({}, 0, 0, false);
    EXPECT_EQ (empty.getLogicalFrameBounds(), juce::Rectangle<int>());
    EXPECT_TRUE (empty.getScaledArea (10, 10).isEmpty());
    EXPECT_FALSE (empty.getFrame (0, 10, 10).isValid());
    juce::Image canvas (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (canvas);
    empty.drawFrame (g, 0, 10, 10);
    EXPECT_EQ (canvas.getPixelAt (5, 5).getAlpha(), 0);
}

TEST (ImageSprite, FramesAreViewsAtNativeSize)
{
    ImageSprite sprite (numberedStrip (48, 48, 2), 2, 2, false);
    const auto frame1 = sprite.getFrame (1, 48, 48);
    ASSERT_EQ (frame1.getWidth(), 48);
    EXPECT_EQ (frame1.getPixelAt (10, 10), juce::Colour ((juce::uint8) 1, (juce::uint8) 1, (juce::uint8) 1));
    EXPECT_EQ (sprite.getFrame (0, 48, 48).getPixelAt (47, 47).getRed(), 0);
    // One past the end (and before the start) gives nothing.
    EXPECT_FALSE (sprite.getFrame (2, 48, 48).isValid());
    EXPECT_FALSE (sprite.getFrame (-1, 48, 48).isValid());
}

TEST (ImageSprite, CacheKeepsOneSize)
{
    juce::Image source = numberedStrip (30, 30, 4);
    ImageSprite sprite (source, 3, 4, false);

    const auto a = sprite.getScaledImage (20, 80);
    const auto b = sprite.getScaledImage (20, 80);
    EXPECT_EQ (a, b) << "the same size is resampled once";
    EXPECT_EQ (a.getWidth(), 20);

    const auto native = sprite.getScaledImage (30, 120);
    EXPECT_EQ (native, source) << "the source's own size is the source";
    const auto c = sprite.getScaledImage (20, 80);
    EXPECT_NE (c, a) << "the native request emptied the cache";
}

TEST (ImageSprite, DrawsFramesSharplyAtThePhysicalSize)
{
    juce::Image strip (juce::Image::ARGB, 30, 60, true);
    {
        juce::Graphics g (strip);
        g.setColour (juce::Colours::red);
        g.fillEllipse (3.0f, 3.0f, 24.0f, 24.0f);
        g.setColour (juce::Colours::blue);
        g.fillRect (5, 35, 20, 20);
    }
    ImageSprite sprite (strip, 3, 2, false);
    for (float scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // A 10 x 10 widget on a context scaled by `scale`: the frame must be
        // resampled once, straight to the physical pixels.
        const int px = juce::roundToInt (10.0f * scale);
        juce::Image canvas (juce::Image::ARGB, px, px, true);
        {
            juce::Graphics g (canvas);
            g.addTransform (juce::AffineTransform::scale (scale));
            sprite.drawFrame (g, 1, 10, 10);
        }
        const auto expected = QN::resizeImageHighQuality (sprite.getFrame (1, 30, 30), px, px);
        for (int y = 0; y < px; ++y)
            for (int x = 0; x < px; ++x)
                ASSERT_EQ (canvas.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
    }
}
