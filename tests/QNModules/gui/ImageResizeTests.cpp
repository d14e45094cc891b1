// The high-quality resize against an independent numpy reference
// (lanczos_reference.py), and its pixel-format contract.
#include "QNModules/gui/ImageResize.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
struct ReferenceCase
{
    std::string name;
    int sw = 0, sh = 0, dw = 0, dh = 0, channels = 0;
    bool argb = false;
    // One value per stored byte, row by row with the channels of a pixel together, so dw * dh *
    // channels values in all.
    std::vector<int> expected;
};

std::vector<ReferenceCase> loadReference()
{
    // A file that cannot be opened gives an empty list, which the test catches by checking the
    // number of cases.
    std::ifstream in (QN_LANCZOS_REFERENCE);
    std::vector<ReferenceCase> cases;
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        ReferenceCase c;
        int argb = 0;
        std::istringstream header (line);
        header >> c.name >> c.sw >> c.sh >> c.dw >> c.dh >> c.channels >> argb;
        c.argb = argb != 0;
        // A case takes two lines, and the values must follow the header directly: blank lines and
        // # lines are skipped only in front of a header.
        std::getline (in, line);
        std::istringstream values (line);
        for (int v; values >> v;)
            c.expected.push_back (v);
        cases.push_back (std::move (c));
    }
    return cases;
}

/** The same pattern as the reference script, written as raw stored bytes. */
juce::Image makePattern (const ReferenceCase& c)
{
    // The software image type keeps the pixels in ordinary memory on every platform, so the bytes
    // written below are the bytes the resize reads.
    juce::Image image (c.argb ? juce::Image::ARGB : juce::Image::RGB, c.sw, c.sh, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < c.sh; ++y)
        for (int x = 0; x < c.sw; ++x)
        {
            // The left half is opaque and the right half has varying alpha, so both are covered.
            // At x = 7, y = 5 in the right half, 455 wraps to 199.
            const int alpha = x < c.sw / 2 ? 255 : (x * y * 13) % 256;
            for (int ch = 0; ch < c.channels; ++ch)
            {
                // For x = 5, y = 3, channel 0 this is 185 + 177 + 0 + 12 = 374, which wraps to
                // 118.
                int v = (x * 37 + y * 59 + ch * 83 + (x * y * 7) % 31) % 256;
                // Inverts alternate blocks of 3 x 2 pixels, which puts hard edges into the
                // pattern.
                if ((x / 3 + y / 2) % 2)
                    v = 255 - v;
                // ARGB pixels are stored premultiplied, so no colour byte may exceed alpha. The
                // remainder by alpha + 1 gives 0 to alpha, and with alpha 0 it gives 0 without
                // dividing by zero.
                if (c.argb)
                    v = ch == 3 ? alpha : v % (alpha + 1);
                data.getPixelPointer (x, y)[ch] = (juce::uint8) v;
            }
        }
    return image;
}
} // namespace

TEST (ImageResize, MatchesTheLanczosReference)
{
    static_assert (juce::PixelARGB::indexA == 3, "the reference stores alpha as the fourth byte");
    const auto cases = loadReference();
    ASSERT_EQ (cases.size(), 5u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = QN::resizeImageHighQuality (makePattern (c), c.dw, c.dh);
        ASSERT_EQ (out.getWidth(), c.dw);
        ASSERT_EQ (out.getHeight(), c.dh);
        const juce::Image::BitmapData data (out, juce::Image::BitmapData::readOnly);
        // The loop below indexes raw bytes by channel, so the pixel layout has to match the
        // reference first.
        ASSERT_EQ (data.pixelStride, c.channels);
        int worst = 0;
        // Runs through the expected values in file order, so the nesting of rows, columns and
        // channels must stay as it is.
        size_t i = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                for (int ch = 0; ch < c.channels; ++ch)
                    worst = std::max (worst, std::abs ((int) data.getPixelPointer (x, y)[ch] - c.expected[i++]));
        // Single-precision weights may round a half the other way.
        EXPECT_LE (worst, 1);
    }
}

TEST (ImageResize, KeepsFormatAndAlpha)
{
    // A 48 x 96 ARGB strip to 72 x 144 keeps its alpha; RGB stays RGB.
    juce::Image strip (juce::Image::ARGB, 48, 96, true);
    {
        juce::Graphics g (strip);
        g.setColour (juce::Colours::white);
        g.fillEllipse (8.0f, 8.0f, 32.0f, 32.0f);
    }
    // The circle from 8 to 40 grows by 1.5 to 12 to 60, so (36, 36) is its centre and (0, 0) stays
    // well outside it.
    const auto big = QN::resizeImageHighQuality (strip, 72, 144);
    EXPECT_EQ (big.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (big.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (big.getPixelAt (36, 36).getAlpha(), 255);

    juce::Image rgb (juce::Image::RGB, 10, 10, true);
    EXPECT_EQ (QN::resizeImageHighQuality (rgb, 5, 7).getFormat(), juce::Image::RGB);
}

TEST (ImageResize, SameSizeIsIdentityAndBadInputGivesNull)
{
    juce::Image image (juce::Image::ARGB, 13, 9, true);
    // A half-transparent colour can change slightly when stored premultiplied, so the result is
    // compared with the pixel read back from the source and not with this literal.
    image.setPixelAt (4, 5, juce::Colour (0x80402010));
    const auto same = QN::resizeImageHighQuality (image, 13, 9);
    EXPECT_EQ (same.getPixelAt (4, 5), image.getPixelAt (4, 5));
    EXPECT_EQ (same.getPixelAt (3, 5), image.getPixelAt (3, 5));

    EXPECT_FALSE (QN::resizeImageHighQuality ({}, 10, 10).isValid());
    EXPECT_FALSE (QN::resizeImageHighQuality (image, 0, 10).isValid());
    EXPECT_FALSE (QN::resizeImageHighQuality (image, 10, -1).isValid());
}
