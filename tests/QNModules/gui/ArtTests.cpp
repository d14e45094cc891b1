// The built-in art: every image decodes at the pixel size and frame layout
// the widgets expect, and the generator gives the same bytes every run.
#include "resources/art/ArtData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// One row per image: `name` is the exact key findEntry takes, and the size is that of the whole
// picture, so for a strip the height covers all frames: 11 LED frames of 60 give 660.
struct Expected
{
    const char* name;
    int width, height;
};

// Strips stack their frames; sizes are those the editors lay out with.
const Expected expectedImages[] = {
    { "pedalKnob_png", 129, 19479 },      // 151 frames of 129 x 129 -> 43 x 43
    { "pedalLed_png", 60, 660 },          // 11 frames of 60 x 60
    { "pedalFootswitch_png", 216, 720 },  // 3 frames of 216 x 240 -> 72 x 80
    { "pedalModeLed_png", 126, 120 },     // 2 frames of 126 x 60
    { "pedalToggle_png", 57, 168 },       // 2 frames of 57 x 84
    { "pedalOverlay_png", 750, 975 },
    { "faceQz01_png", 750, 975 }, { "faceQz02_png", 750, 975 }, { "faceQz03_png", 750, 975 },
    { "faceQz04_png", 750, 975 }, { "faceQz05_png", 750, 975 }, { "faceQz06_png", 750, 975 },
    { "faceQz07_png", 750, 975 }, { "faceQz08_png", 750, 975 },
    { "singleFaceQz01_png", 939, 1110 }, { "singleFaceQz02_png", 939, 1110 }, { "singleFaceQz03_png", 939, 1110 },
    { "singleFaceQz04_png", 939, 1110 }, { "singleFaceQz05_png", 939, 1110 }, { "singleFaceQz06_png", 939, 1110 },
    { "singleFaceQz07_png", 939, 1110 }, { "singleFaceQz08_png", 939, 1110 },
    { "singleKnob_png", 162, 24462 }, { "singleLed_png", 78, 858 }, { "singleFootswitch_png", 270, 900 },
    { "singleModeLed_png", 156, 150 }, { "singleToggle_png", 72, 210 }, { "singleOverlay_png", 939, 1110 },
    { "boardFace_png", 2835, 1428 }, { "boardKnob_png", 123, 18573 }, { "boardMeter_png", 882, 210 },
    { "boardGateLed_png", 189, 84 }, { "boardLogo_png", 382, 160 },
    { "powerSwitch_png", 48, 96 }, { "menuButton_png", 48, 96 },
    { "toolbarSave_png", 72, 72 }, { "toolbarSaveAs_png", 72, 72 }, { "toolbarRefresh_png", 72, 72 },
    { "toolbarReveal_png", 72, 72 }, { "toolbarReset_png", 72, 72 },
    { "prefGeneral_png", 72, 72 }, { "prefMetering_png", 72, 72 }, { "prefUpdates_png", 72, 72 },
    { "report_png", 44, 44 },
};

// JUCE picks the decoder from the bytes themselves and returns an invalid image when none can read
// them, which is why the size test asserts isValid() before it measures.
juce::Image decode (const QN::Art::Entry& e)
{
    return juce::ImageFileFormat::loadFrom (e.data, (size_t) e.size);
}
} // namespace

TEST (Art, EveryImageHasItsSize)
{
    for (const auto& expected : expectedImages)
    {
        // Puts the image's name into each failure message of this pass; an ASSERT here ends the
        // whole test, so the rows after a failing one are not reached.
        SCOPED_TRACE (expected.name);
        const auto* entry = QN::Art::findEntry (expected.name);
        ASSERT_NE (entry, nullptr);
        const auto image = decode (*entry);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
    }
}

TEST (Art, FacesAreTransparentOutsideTheEnclosureAndTheOverlayHalfBlackInside)
{
    const auto overlay = decode (*QN::Art::findEntry ("pedalOverlay_png"));
    EXPECT_EQ (overlay.getPixelAt (0, 0).getAlpha(), 0);
    // A point on the centre column of the 750-pixel image. Alpha 128 of 255 is about half, and red
    // 0 fits black.
    EXPECT_EQ (overlay.getPixelAt (375, 480).getAlpha(), 128);
    EXPECT_EQ (overlay.getPixelAt (375, 480).getRed(), 0);

    juce::Array<juce::Colour> centres;
    for (int i = 1; i <= 8; ++i)
    {
        // The temporary string lives until the end of this full expression, so its raw pointer
        // stays valid for the findEntry call. i = 1 gives "faceQz01_png"; the fixed "0" in the
        // name holds for one-digit numbers only.
        const auto face = decode (*QN::Art::findEntry (("faceQz0" + juce::String (i) + "_png").toRawUTF8()));
        EXPECT_EQ (face.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (face.getPixelAt (375, 400).getAlpha(), 255);
        // Taken 30 pixels from the left edge, about half way down, where the faces must differ in
        // colour for the pairwise comparison below to pass.
        centres.add (face.getPixelAt (30, 500));
    }
    // Eight pedals, eight different enclosures.
    for (int i = 0; i < centres.size(); ++i)
        for (int j = i + 1; j < centres.size(); ++j)
            EXPECT_NE (centres[i], centres[j]) << i + 1 << " and " << j + 1;
}

TEST (Art, KnobFramesTurn)
{
    // Frame 0 points to 7 o'clock and the last to 5 o'clock: the pointer's
    // bright pixels sit lower left in the first frame, lower right in the last.
    const auto strip = decode (*QN::Art::findEntry ("pedalKnob_png"));
    // Maps a point in a frame to a row of the strip: frame 150, y 90 is row 150 * 129 + 90 =
    // 19440, still inside the height of 19479.
    auto brightness = [&] (int frame, int x, int y) { return strip.getPixelAt (x, frame * 129 + y).getBrightness(); };
    // The same pixel is compared between two frames, so fixed shading does not matter. Columns 36
    // and 92 mirror each other, 28 pixels either side of column 64, the middle of a 129-pixel
    // frame.
    EXPECT_GT (brightness (0, 36, 90), brightness (150, 36, 90));
    EXPECT_GT (brightness (150, 92, 90), brightness (0, 92, 90));
}

TEST (Art, GeneratorIsDeterministic)
{
    const juce::File generator (QN_ARTGEN_PATH);
    ASSERT_TRUE (generator.existsAsFile());
    // TemporaryFile only chooses unused paths and creates nothing; the generator fills them as
    // folders, which is why they are deleted recursively at the end.
    const juce::TemporaryFile dirA, dirB;
    juce::StringArray common;
    // The list is split at "|" so an argument may hold spaces; with no quote characters given,
    // quotes stay ordinary text. "a||b" gives a and b once the empty token is removed.
    common.addTokens (QN_ARTGEN_ARGS, "|", {});
    common.removeEmptyStrings();

    for (const auto* dir : { &dirA, &dirB })
    {
        juce::StringArray args { generator.getFullPathName(), dir->getFile().getFullPathName() };
        args.addArray (common);
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (args));
        // The exit code means something only after the process has ended, so the wait, one minute
        // at most, comes first.
        ASSERT_TRUE (process.waitForProcessToFinish (60000));
        ASSERT_EQ (process.getExitCode(), 0u);
    }
    const auto files = dirA.getFile().getChildFile ("png").findChildFiles (juce::File::findFiles, false, "*.png");
    // The generator may write more images than the table lists, but not fewer. This also keeps the
    // loop below from passing on an empty folder.
    EXPECT_GE (files.size(), (int) std::size (expectedImages));
    for (const auto& a : files)
    {
        const auto b = dirB.getFile().getChildFile ("png").getChildFile (a.getFileName());
        EXPECT_TRUE (a.hasIdenticalContentTo (b)) << a.getFileName();
        // ... and identical to what the build embedded.
        juce::MemoryBlock bytes;
        a.loadFileAsData (bytes);
        // Turns a file name into its key: "pedalKnob.png" becomes "pedalKnob_png".
        const auto* entry = QN::Art::findEntry ((a.getFileNameWithoutExtension() + "_png").toRawUTF8());
        ASSERT_NE (entry, nullptr) << a.getFileName();
        EXPECT_TRUE (bytes == juce::MemoryBlock (entry->data, (size_t) entry->size)) << a.getFileName();
    }
    dirA.getFile().deleteRecursively();
    dirB.getFile().deleteRecursively();
}

TEST (Art, TypefacesAreEmbedded)
{
#if QN_ART_HAS_TYPEFACES
    for (const char* name : { "robotoRegular_ttf", "robotoBold_ttf", "robotoItalic_ttf", "robotoBoldItalic_ttf",
                              "monoRegular_ttf", "monoBold_ttf", "monoItalic_ttf", "monoBoldItalic_ttf" })
    {
        const auto* entry = QN::Art::findEntry (name);
        ASSERT_NE (entry, nullptr) << name;
        auto face = juce::Typeface::createSystemTypefaceFor (entry->data, (size_t) entry->size);
        ASSERT_NE (face, nullptr) << name;
        // A positive width shows that the font has usable glyphs for these letters, beyond merely
        // having loaded.
        EXPECT_GT (face->getStringWidth ("Hello"), 0.0f) << name;
    }
#else
    GTEST_SKIP() << "built without the typeface packages";
#endif
}
