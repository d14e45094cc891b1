// Draws every built-in image of the plug-ins and writes them as PNG files plus
// a C++ source that embeds them. Run by the build; the output depends only on
// this program and the font files given to it.
//
//   qn_artgen <output folder> [--fonts <regular.ttf> <bold.ttf> <condensed-bold.ttf>]
//             [--embed <name> <file>]...
//
// Writes <output>/png/<name>.png, <output>/resources/art/ArtData.h and
// <output>/ArtData.cpp. Files given with --embed (the typefaces of the
// look-and-feel) are embedded as they are, under <name>_<extension>.

#include "Painters.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace artgen
{
namespace
{
// Turns one list of named items into image bytes and the C++ sources that embed them. An item has
// either a paint function or a raw file, and a non-default rawFile is what marks the second kind.
// allItems() builds the list from the face tables and fixed control sizes, and run() appends the
// embedded files, renders or loads everything, then writes files and source text. The item's index
// ties it to its bytes, its pixel size and its table row, so the list must not change once
// rendering starts. The item name plus its extension becomes a C++ identifier, so that pair must
// be unique and made of identifier characters.
struct Item
{
    juce::String name;
    std::function<juce::Image()> paint;
    juce::File rawFile {};   // embedded as it is instead of painted
};

//============================================================================== pedal faces (250 x 325)
using C = FaceControl;

/** A face of the board build (250 x 325, transparent round the enclosure) or
    of a single-pedal plug-in (313 x 370, larger controls, filling the whole
    content area). */
FaceSpec makeFace (juce::String name, juce::String kind, juce::uint32 top, juce::uint32 bottom, juce::uint32 ink,
                   juce::uint32 accent, int motif, std::vector<FaceControl> controls, bool single)
{
    // The numeric members of FaceSpec have no defaults, so a field added there must also get a
    // value here or it is read uninitialised.
    FaceSpec s;
    s.name = name; s.kind = kind;
    s.bodyTop = juce::Colour (top); s.bodyBottom = juce::Colour (bottom);
    s.ink = juce::Colour (ink); s.accent = juce::Colour (accent);
    s.motif = motif;
    // Gives each face its own seed. Motifs 0 to 7 add at most 7 * 7919 = 55433, which is less than
    // the 104729 added for the single build, so the two builds cannot share a value. Changing any
    // of these numbers changes the sparkle of finished faces.
    s.seed = 0x51ed270bu + (juce::uint32) motif * 7919u + (single ? 104729u : 0u);
    // Scales the board knob to the single build's size: 43 * 54 / 43 = 54. The footswitch follows
    // the same ratio, from 72 x 80 to about 90.4 x 100.5.
    const float k = single ? 54.0f / 43.0f : 1.0f;
    s.width = single ? 313.0f : 250.0f;
    s.height = single ? 370.0f : 325.0f;
    s.knobSize = 43.0f * k; s.footswitchWidth = 72.0f * k; s.footswitchHeight = 80.0f * k;
    // Toggle sizes are whole numbers set by hand instead of being scaled by k, which would give
    // 23.9 x 35.2. Times three they match the toggle strips in allItems(): 19 x 28 gives 57 x 84,
    // and 24 x 35 gives 72 x 105.
    s.toggleWidth = single ? 24.0f : 19.0f; s.toggleHeight = single ? 35.0f : 28.0f;
    s.background = single ? juce::Colour (0xff1b1c1f) : juce::Colours::transparentBlack;
    s.controls = std::move (controls);
    return s;
}

FaceSpec boardBuildFace (juce::String name, juce::String kind, juce::uint32 top, juce::uint32 bottom, juce::uint32 ink,
                         juce::uint32 accent, int motif, std::vector<FaceControl> controls)
{
    return makeFace (name, kind, top, bottom, ink, accent, motif, std::move (controls), false);
}

// The order matters: allItems() pairs entry i with faceNames[i], and singleBuildFaces() lists the
// same pedals in the same order. Adding a pedal means extending both tables and faceNames
// together, because the loops there run to the table's size and would read past the end of the
// names.
std::vector<FaceSpec> boardBuildFaces()
{
    // Positions are the top-left corners of the control frames, in logical pixels on a 250-wide
    // face. The lone footswitch sits at x = 101 although its frame is 72 wide, because the button
    // fills just the left 48: 101 + 24 = 125, the middle. The LED frame is 60 / 3 = 20 wide, so
    // 115 + 10 gives 125 as well. For a mode LED the empty string is the label, and the two
    // strings after it are the choices.
    return {
        boardBuildFace ("Grizzet", "Fuzz", 0xffb3261e, 0xff741310, 0xfff6ecd8, 0xffffd27a, 0,
                        { { C::knob, 53, 55, "Volume" }, { C::knob, 155, 55, "Fuzz" },
                          { C::footswitch, 101, 187, "" }, { C::led, 115, 25, "" } }),
        boardBuildFace ("Verdoon", "Overdrive", 0xff3f9c5a, 0xff1c6234, 0xfff4f1e6, 0xffc9f5b0, 1,
                        { { C::knob, 40, 55, "Level" }, { C::knob, 104, 55, "Tone" }, { C::knob, 168, 55, "Gain" },
                          { C::footswitch, 101, 185, "" }, { C::led, 115, 21, "" } }),
        boardBuildFace ("Warbelle", "Chorus / Vibrato", 0xff86cfe0, 0xff3a88a8, 0xff0f2a40, 0xffffffff, 2,
                        { { C::knob, 53, 55, "Speed" }, { C::knob, 155, 55, "Depth" },
                          { C::footswitch, 39, 187, "Mode" }, { C::modeLed, 43, 169, "", "Vibrato", "Chorus" },
                          { C::toggle, 115, 64, "Sync" }, { C::footswitch, 164, 187, "" }, { C::led, 115, 25, "" } }),
        boardBuildFace ("Clampra", "Optical Compressor", 0xfff1ead6, 0xffc9bd9c, 0xff1b1b1b, 0xffb0392f, 3,
                        { { C::knob, 53, 59, "Output" }, { C::knob, 155, 59, "Threshold" },
                          { C::footswitch, 101, 187, "" }, { C::led, 115, 26, "" } }),
        boardBuildFace ("Brillix", "Enhancer", 0xfff2c230, 0xffc08616, 0xff1a1408, 0xfffff5c0, 4,
                        { { C::knob, 53, 55, "Lo Contour" }, { C::knob, 155, 55, "Process" },
                          { C::footswitch, 101, 187, "" }, { C::led, 115, 26, "" } }),
        boardBuildFace ("Swirlo", "Phase Vibe", 0xff6a3ea8, 0xff371c68, 0xfff3eaff, 0xffe0b0ff, 5,
                        { { C::knob, 53, 55, "Speed" }, { C::knob, 155, 55, "Intensity" },
                          { C::toggle, 115, 64, "Sync" }, { C::footswitch, 101, 187, "" }, { C::led, 115, 24, "" } }),
        boardBuildFace ("Pulsane", "Tremolo / Auto-Pan", 0xfff07f2a, 0xffb04a0c, 0xff1c0e05, 0xffffe0b0, 6,
                        { { C::knob, 53, 55, "Speed" }, { C::knob, 155, 55, "Depth" },
                          { C::footswitch, 39, 187, "Mode" }, { C::modeLed, 43, 169, "", "Mono", "Stereo" },
                          { C::toggle, 115, 63, "Sync" }, { C::footswitch, 164, 187, "" }, { C::led, 115, 24, "" } }),
        boardBuildFace ("Echolan", "Delay", 0xffbcc3cb, 0xff78808a, 0xff0e1d33, 0xffffffff, 7,
                        { { C::knob, 33, 47, "Time 1" }, { C::knob, 103, 47, "Time 2" }, { C::knob, 174, 47, "Repeat" },
                          { C::knob, 103, 120, "Mix" }, { C::footswitch, 39, 189, "Mode" },
                          { C::modeLed, 43, 163, "", "Mono", "Stereo" }, { C::toggle, 115, 187, "Sync" },
                          { C::footswitch, 165, 189, "" }, { C::led, 115, 17, "" } }),
    };
}

// Colours, names and motifs repeat those of boardBuildFaces(), so a change of paint or wording has
// to be made in both tables to keep a pedal's two faces alike. The positions are a layout of their
// own and not the board's times a factor: the first Grizzet knob moves from (53, 55) to (67, 52).
std::vector<FaceSpec> singleBuildFaces()
{
    auto single = [] (juce::String name, juce::String kind, juce::uint32 top, juce::uint32 bottom, juce::uint32 ink,
                      juce::uint32 accent, int motif, std::vector<FaceControl> controls) {
        return makeFace (name, kind, top, bottom, ink, accent, motif, std::move (controls), true);
    };
    return {
        single ("Grizzet", "Fuzz", 0xffb3261e, 0xff741310, 0xfff6ecd8, 0xffffd27a, 0,
                { { C::knob, 67, 52, "Volume" }, { C::knob, 195, 52, "Fuzz" }, { C::footswitch, 127, 217, "" }, { C::led, 144, 15, "" } }),
        single ("Verdoon", "Overdrive", 0xff3f9c5a, 0xff1c6234, 0xfff4f1e6, 0xffc9f5b0, 1,
                { { C::knob, 51, 52, "Level" }, { C::knob, 131, 52, "Tone" }, { C::knob, 211, 52, "Gain" },
                  { C::footswitch, 127, 215, "" }, { C::led, 144, 10, "" } }),
        single ("Warbelle", "Chorus / Vibrato", 0xff86cfe0, 0xff3a88a8, 0xff0f2a40, 0xffffffff, 2,
                { { C::knob, 67, 52, "Speed" }, { C::knob, 195, 52, "Depth" }, { C::footswitch, 49, 217, "Mode" },
                  { C::modeLed, 54, 194, "", "Vibrato", "Chorus" }, { C::toggle, 145, 63, "Sync" },
                  { C::footswitch, 206, 217, "" }, { C::led, 144, 15, "" } }),
        single ("Clampra", "Optical Compressor", 0xfff1ead6, 0xffc9bd9c, 0xff1b1b1b, 0xffb0392f, 3,
                { { C::knob, 67, 57, "Output" }, { C::knob, 195, 57, "Threshold" }, { C::footswitch, 127, 217, "" }, { C::led, 144, 16, "" } }),
        single ("Brillix", "Enhancer", 0xfff2c230, 0xffc08616, 0xff1a1408, 0xfffff5c0, 4,
                { { C::knob, 67, 52, "Lo Contour" }, { C::knob, 195, 52, "Process" }, { C::footswitch, 127, 217, "" }, { C::led, 144, 16, "" } }),
        single ("Swirlo", "Phase Vibe", 0xff6a3ea8, 0xff371c68, 0xfff3eaff, 0xffe0b0ff, 5,
                { { C::knob, 67, 52, "Speed" }, { C::knob, 195, 52, "Intensity" }, { C::toggle, 145, 63, "Sync" },
                  { C::footswitch, 127, 217, "" }, { C::led, 144, 13, "" } }),
        single ("Pulsane", "Tremolo / Auto-Pan", 0xfff07f2a, 0xffb04a0c, 0xff1c0e05, 0xffffe0b0, 6,
                { { C::knob, 67, 52, "Speed" }, { C::knob, 195, 52, "Depth" }, { C::footswitch, 49, 217, "Mode" },
                  { C::modeLed, 54, 194, "", "Mono", "Stereo" }, { C::toggle, 145, 62, "Sync" },
                  { C::footswitch, 206, 217, "" }, { C::led, 144, 13, "" } }),
        single ("Echolan", "Delay", 0xffbcc3cb, 0xff78808a, 0xff0e1d33, 0xffffffff, 7,
                { { C::knob, 42, 42, "Time 1" }, { C::knob, 130, 42, "Time 2" }, { C::knob, 218, 42, "Repeat" },
                  { C::knob, 130, 133, "Mix" }, { C::footswitch, 49, 220, "Mode" }, { C::modeLed, 54, 187, "", "Mono", "Stereo" },
                  { C::toggle, 145, 217, "Sync" }, { C::footswitch, 207, 220, "" }, { C::led, 144, 5, "" } }),
    };
}

// Nothing is drawn here. The items hold functions that run() calls later, after the fonts given on
// the command line have been loaded.
std::vector<Item> allItems()
{
    // Captured by value below, since the lambdas outlive this function.
    const juce::Colour red (0xffff2a1a);
    // Frame sizes are source pixels and have to agree with the logical sizes set in makeFace():
    // the board knob is 43 * 3 = 129, the single one 54 * 3 = 162, the board footswitch 72 * 3 by
    // 80 * 3 = 216 x 240. Changing one side alone would make the control and the space drawn for
    // it on the face differ in size.
    std::vector<Item> items = {
        // Pedal faces inside the board: 250 x 325 at factor 3.
        { "pedalKnob", [] { return knobStrip (129, 151, KnobStyle::blackCap); } },
        { "pedalLed", [red] { return ledStrip (60, 11, red); } },
        { "pedalFootswitch", [] { return footswitchStrip (216, 240); } },
        { "pedalModeLed", [red] { return modeLedStrip (126, 60, red); } },
        { "pedalToggle", [] { return toggleStrip (57, 84); } },
        { "pedalOverlay", [] { return pedalOverlay (250.0f, 325.0f, 3); } },
        // The same controls for the single-pedal plug-ins' larger faces.
        { "singleKnob", [] { return knobStrip (162, 151, KnobStyle::blackCap); } },
        { "singleCreamKnob", [] { return knobStrip (162, 151, KnobStyle::creamCap); } },
        { "singleLed", [red] { return ledStrip (78, 11, red); } },
        { "singleFootswitch", [] { return footswitchStrip (270, 300); } },
        { "singleModeLed", [red] { return modeLedStrip (156, 75, red); } },
        { "singleToggle", [] { return toggleStrip (72, 105); } },
        { "singleOverlay", [] { return pedalOverlay (313.0f, 370.0f, 3); } },
        // Board master section.
        { "boardFace", [] { return boardFace (3); } },
        { "boardKnob", [] { return knobStrip (123, 151, KnobStyle::aluminium); } },
        { "boardMeter", [] { return meterStrip (42, 210, 21); } },
        { "boardGateLed", [] { return gateLedStrip (189, 42); } },
        { "boardLogo", [] { return boardLogo (382, 160); } },
        // Editor chrome.
        { "powerSwitch", [] { return powerSwitchStrip (48); } },
        { "menuButton", [] { return menuButtonStrip (48); } },
        { "toolbarSave", [] { return icon (72, "save", "Save", juce::Colours::white); } },
        { "toolbarSaveAs", [] { return icon (72, "saveas", "Save As", juce::Colours::white); } },
        { "toolbarRefresh", [] { return icon (72, "refresh", "Refresh", juce::Colours::white); } },
        { "toolbarReveal", [] { return icon (72, "folder", "Reveal", juce::Colours::white); } },
        { "toolbarReset", [] { return icon (72, "reset", "Reset", juce::Colours::white); } },
        { "prefGeneral", [] { return icon (72, "gear", {}, juce::Colour (0xff7a7a7a)); } },
        { "prefMetering", [] { return icon (72, "meters", {}, juce::Colour (0xff7a7a7a)); } },
        { "prefUpdates", [] { return icon (72, "updates", {}, juce::Colour (0xff7a7a7a)); } },
        { "report", [] { return icon (44, "info", {}, juce::Colour (0xff8a8a8a)); } },
    };

    // One base name per pedal, in the order of the face tables. Three image names come from each:
    // faceQz01 for the board face, addMenuQz01 for the menu icon and singleFaceQz01 for the
    // single-pedal face.
    static const char* faceNames[] = { "faceQz01", "faceQz02", "faceQz03", "faceQz04",
                                       "faceQz05", "faceQz06", "faceQz07", "faceQz08" };
    auto faces = boardBuildFaces();
    // Each lambda stores its own copy of the spec, because the local vector is gone by the time
    // the image is painted.
    for (size_t i = 0; i < faces.size(); ++i)
        items.push_back ({ faceNames[i], [spec = faces[i]] { return pedalFace (spec, 3); } });
    // The board's add menu: 56 x 56 icons, shown at half size like the other icons.
    for (size_t i = 0; i < faces.size(); ++i)
        items.push_back ({ juce::String (faceNames[i]).replace ("face", "addMenu"), [spec = faces[i]] { return pedalIcon (spec, 56); } });
    auto singles = singleBuildFaces();
    for (size_t i = 0; i < singles.size(); ++i)
        items.push_back ({ juce::String ("single") + juce::String (faceNames[i]).replace ("face", "Face"),
                           [spec = singles[i]] { return pedalFace (spec, 3); } });
    return items;
}

// 64-bit FNV-1a over the bytes. It serves as a change marker in the generated source, not as
// protection against tampering.
juce::uint64 fnv1a (const juce::MemoryBlock& data)
{
    juce::uint64 h = 14695981039346656037ull;
    for (size_t i = 0; i < data.getSize(); ++i)
    {
        // The cast keeps the byte unsigned. PNG data begins with 0x89, which as a signed char
        // would be sign-extended and flip the upper 56 bits of the hash too.
        h ^= (juce::uint8) data[i];
        // Unsigned overflow is intended here: the product wraps modulo 2^64.
        h *= 1099511628211ull;
    }
    return h;
}

// Returns true when the file already holds this text, and leaves it untouched so that its
// modification time does not trigger a rebuild. False means that writing failed.
bool writeIfChanged (const juce::File& file, const juce::String& text)
{
    if (file.existsAsFile() && file.loadFileAsString() == text)
        return true;
    // Plain UTF-8 without a byte order mark, with the line ending passed explicitly. JUCE's
    // default of CR LF would make the text read back differ from the text generated, and the file
    // would be rewritten on each run.
    return file.replaceWithText (text, false, false, "\n");
}

// Works in strict stages: parse the arguments, render all items, reject empty ones, write the
// image files, then write the two sources. The result is the exit code: 0 for success, 2 for bad
// arguments, 1 when an item is empty or something cannot be written.
int run (const juce::StringArray& args)
{
    if (args.size() < 1)
    {
        std::cerr << "usage: qn_artgen <output folder> [--fonts <regular> <bold> <condensed-bold>] [--embed <name> <file>]...\n";
        return 2;
    }
    // A relative folder is resolved against the working directory, and an absolute one is taken as
    // it is. The font and embed paths below go straight into juce::File, which expects absolute
    // paths.
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
    auto items = allItems();
    for (int i = 1; i < args.size(); ++i)
    {
        // The bound makes sure that all three paths exist: with the folder, --fonts and three
        // files there are 5 arguments, i is 1 and 4 < 5 holds. With a path too few the option
        // falls through to the error branch and is reported as unknown.
        if (args[i] == "--fonts" && i + 3 < args.size())
        {
            Fonts::load (juce::File (args[i + 1]), juce::File (args[i + 2]), juce::File (args[i + 3]));
            // Skips the three values; the loop's own increment then steps past the option itself.
            i += 3;
        }
        else if (args[i] == "--embed" && i + 2 < args.size())
        {
            // The paint function stays empty, so it must not be called for such an item. The
            // drawing loop tests rawFile first for that reason.
            items.push_back ({ args[i + 1], {}, juce::File (args[i + 2]) });
            i += 2;
        }
        else
        {
            std::cerr << "qn_artgen: unknown argument " << args[i] << "\n";
            return 2;
        }
    }
    // Sized after parsing because --embed lengthens the list. Both vectors run parallel to items.
    std::vector<juce::MemoryBlock> pngs (items.size());
    std::vector<juce::Point<int>> sizes (items.size());

    // One thread: JUCE's glyph cache is shared by every image being drawn and is not safe
    // for several threads at once, so text drawn side by side came out differently now and
    // then (a face's pixels changed from one build to the next).
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].rawFile != juce::File())
        {
            // The result is not tested here: a file that cannot be read leaves its block empty,
            // and the check before the header lines ends the run with an error. The size stays 0 x
            // 0, which is what the table reports for embedded files.
            items[i].rawFile.loadFileAsData (pngs[i]);
            continue;
        }
        auto image = items[i].paint();
        sizes[i] = { image.getWidth(), image.getHeight() };
        pngs[i] = encodePng (image);
    }

    const auto pngDir = out.getChildFile ("png");
    const auto headerDir = out.getChildFile ("resources").getChildFile ("art");
    // createDirectory() makes missing parents and also succeeds when the folder already exists, so
    // repeated runs into the same folder work.
    if (! pngDir.createDirectory() || ! headerDir.createDirectory())
    {
        std::cerr << "qn_artgen: cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    juce::String header, source;
    // The extern "C" block keeps the declared names identical to the plain labels that the
    // assembler blocks in ArtData.cpp define.
    header << "// Generated by qn_artgen: the plug-ins' built-in images as PNG data.\n"
              "#pragma once\n\n"
              "extern \"C\"\n{\n";
    // Rows are gathered apart from the source text, since the entries array has to follow all of
    // the assembler blocks.
    juce::String table;
    // Builds the name used for the symbol, the constants and the table row. A painted pedalKnob
    // becomes pedalKnob_png; a file bold.ttf embedded as textBold becomes textBold_ttf, with
    // substring (1) dropping the dot. The extension is used unaltered, so it too must suit a C++
    // identifier.
    auto symbolOf = [&] (size_t i) {
        return items[i].name + "_" + (items[i].rawFile != juce::File() ? items[i].rawFile.getFileExtension().substring (1) : juce::String ("png"));
    };
    // A separate pass, so that one empty item stops the run before any image or source file has
    // been written.
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (pngs[i].isEmpty())
        {
            std::cerr << "qn_artgen: nothing to embed for " << items[i].name << "\n";
            return 1;
        }
        header << "extern const unsigned char qn_art_" << symbolOf (i) << "[];\n";
    }
    header << "}\n\nnamespace QN::Art\n{\n";
    header << "struct Entry\n{\n    const char* name;\n    const unsigned char* data;\n    int size;\n    int width;\n    int height;\n};\n\n";

    // The include path mirrors headerDir: ArtData.cpp lies in the output folder and finds the
    // header below itself under resources/art.
    source << "// Generated by qn_artgen: embeds the PNG files of the folder png/.\n"
              "#include \"resources/art/ArtData.h\"\n\n#include <cstring>\n\n";

    // For each item this updates the image file, declares its constants, emits the assembler block
    // and adds the table row. In that block .previous returns to the section in use before, so the
    // code that follows does not land among the image data.
    for (size_t i = 0; i < items.size(); ++i)
    {
        const juce::String name (symbolOf (i));
        // The full path of this file goes into the .incbin directive, so it must still be in place
        // when ArtData.cpp is compiled. Moving the output folder requires another run.
        const auto file = items[i].rawFile != juce::File() ? items[i].rawFile : pngDir.getChildFile (items[i].name + ".png");
        // Compares the sizes first, so the old content is read just when they match. An unchanged
        // file keeps its modification time. Embedded files normally pass as equal, because their
        // bytes were loaded from this same file.
        if (! (file.existsAsFile() && file.getSize() == (juce::int64) pngs[i].getSize()
               && [&] { juce::MemoryBlock old; file.loadFileAsData (old); return old == pngs[i]; }()))
        {
            if (! file.replaceWithData (pngs[i].getData(), pngs[i].getSize()))
            {
                std::cerr << "qn_artgen: cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
        }

        // Gives plug-in code two constants per item, such as pedalKnob_png and pedalKnob_pngSize.
        // The size counts the image bytes without the zero byte that the assembler block appends.
        header << "inline const unsigned char* const " << name << " = qn_art_" << name << ";\n"
               << "constexpr int " << name << "Size = " << (int) pngs[i].getSize() << ";\n";

        // The content hash makes the source text change with the picture, so
        // a compiler cache never reuses an object with stale image bytes.
        // Each image sits in a section of its own and is hidden: a plug-in's
        // linker keeps only the images that plug-in's code refers to, and no
        // module shows them to the dynamic loader.
        source << "static const char qn_art_" << name << "_hash[] __attribute__ ((used)) = \""
               << juce::String::toHexString ((juce::int64) fnv1a (pngs[i])) << "\";\n"
               << "__asm__ (\".section .rodata.qn_art_" << name << ",\\\"a\\\",@progbits\\n\"\n"
               << "         \".global qn_art_" << name << "\\n\"\n"
               << "         \".hidden qn_art_" << name << "\\n\"\n"
               << "         \".type qn_art_" << name << ", @object\\n\"\n"
               << "         \".balign 16\\n\"\n"
               << "         \"qn_art_" << name << ":\\n\"\n"
               << "         \".incbin \\\"" << file.getFullPathName() << "\\\"\\n\"\n"
               << "         \".byte 0\\n\"\n"
               << "         \".previous\\n\");\n\n";

        // The stored name includes the suffix, so a look-up has to ask for "pedalKnob_png" and not
        // "pedalKnob".
        table << "    { \"" << name << "\", qn_art_" << name << ", " << (int) pngs[i].getSize() << ", "
              << sizes[i].x << ", " << sizes[i].y << " },\n";
    }

    header << "\n/** Every image with its name and pixel size, for look-ups and tests. */\n"
              "extern const Entry entries[];\nextern const int numEntries;\n\n"
              "/** The entry of that name, or nullptr. */\nconst Entry* findEntry (const char* name);\n"
              "} // namespace QN::Art\n";

    // Namespace-level const objects have internal linkage by default; the extern declarations in
    // the included header are what make entries and numEntries visible to other sources. The
    // look-up is a linear strcmp search, so the name passed in must not be null.
    source << "namespace QN::Art\n{\nconst Entry entries[] = {\n" << table << "};\n"
           << "const int numEntries = " << (int) items.size() << ";\n\n"
           << "const Entry* findEntry (const char* name)\n{\n"
              "    for (int i = 0; i < numEntries; ++i)\n"
              "        if (std::strcmp (entries[i].name, name) == 0)\n"
              "            return &entries[i];\n"
              "    return nullptr;\n}\n} // namespace QN::Art\n";

    // Written last, when the image files that the source refers to are all in place. If the header
    // fails, the source is not attempted.
    if (! writeIfChanged (headerDir.getChildFile ("ArtData.h"), header)
        || ! writeIfChanged (out.getChildFile ("ArtData.cpp"), source))
    {
        std::cerr << "qn_artgen: cannot write the sources\n";
        return 1;
    }
    return 0;
}
} // namespace
} // namespace artgen

int main (int argc, char** argv)
{
    // Has to outlive run(), which uses JUCE's fonts and images. The variable shares its name with
    // the namespace, but juce:: below still finds the namespace because a name before :: is looked
    // up among namespaces and types, not variables.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    // Starts at 1 to leave out the program name, so args[0] in run() is the output folder.
    // Decoding as UTF-8 keeps paths with non-ASCII characters intact.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return artgen::run (args);
}
