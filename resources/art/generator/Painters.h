#pragma once
// The painters behind every built-in image. Sizes are in source pixels; the
// editors show most images at a third of that size (icons at half).

#include "ArtCanvas.h"

#include <vector>

namespace artgen
{
//============================================================================== controls
enum class KnobStyle
{
    blackCap,    ///< pedal knob: black knurled skirt and black cap, white pointer
    creamCap,    ///< vintage pedal knob: black skirt, cream cap
    aluminium    ///< board knob: black skirt, spun aluminium cap
};

/** frames knob positions from 7 o'clock (frame 0) to 5 o'clock (last frame). */
juce::Image knobStrip (int frameSize, int frames, KnobStyle style);

/** An LED from dark (frame 0) to fully lit (last frame), stacked vertically. */
juce::Image ledStrip (int frameSize, int frames, juce::Colour colour);

/** Two LEDs side by side; frame 0 lights the left one, frame 1 the right one. */
juce::Image modeLedStrip (int frameWidth, int frameHeight, juce::Colour colour);

/** Footswitch: frame 0 off, 1 held down, 2 on. The button sits in the
    top-left 48 x 46 / 72 x 80 part of the frame; its shadow falls to the
    lower right. */
juce::Image footswitchStrip (int frameWidth, int frameHeight);

/** Miniature toggle, grey with alpha: frame 0 lever down (off), 1 up (on). */
juce::Image toggleStrip (int frameWidth, int frameHeight);

/** White power symbol (frame 0) and a white disc with the symbol cut out
    (frame 1), grey with alpha. */
juce::Image powerSwitchStrip (int frameSize);

/** Three white bars, normal (frame 0) and pressed (frame 1), grey with alpha. */
juce::Image menuButtonStrip (int frameSize);

/** Segmented level meter laid left to right: frame k lights k segments. */
juce::Image meterStrip (int frameWidth, int frameHeight, int frames);

/** A horizontal lamp: frame 0 dark, frame 1 lit. */
juce::Image gateLedStrip (int frameWidth, int frameHeight);

/** Monochrome icons of the editor chrome: a glyph ("save", "saveas",
    "refresh", "folder", "reset", "gear", "meters", "updates", "info") with an
    optional caption below it, grey with alpha. */
juce::Image icon (int size, const juce::String& glyph, const juce::String& caption, juce::Colour colour);

//============================================================================== faces
struct FaceControl
{
    enum Kind { knob, footswitch, toggle, led, modeLed };
    Kind kind;
    float x, y;                 ///< top-left in logical pixels
    juce::String label {};        ///< printed next to the control ("" for none)
    juce::String labelA {}, labelB {};  ///< mode LED: the two choices
};

struct FaceSpec
{
    juce::String name;          ///< the big printed name
    juce::String kind;          ///< small line under the name ("FUZZ", ...)
    juce::Colour bodyTop, bodyBottom;  ///< enclosure paint
    juce::Colour ink;           ///< silkscreen colour
    juce::Colour accent;        ///< motif colour
    int motif;                  ///< 0..7: decorative line drawn behind the name
    uint32_t seed;              ///< sparkle pattern
    juce::Colour background;    ///< fills the corners round the enclosure (transparent in the board)
    float width, height;        ///< logical size of the face
    float knobSize, footswitchWidth, footswitchHeight, toggleWidth, toggleHeight;
    std::vector<FaceControl> controls;
};

/** A pedal face at `factor` source pixels per logical pixel; outside the
    enclosure the image is transparent. */
juce::Image pedalFace (const FaceSpec& spec, int factor);

/** A size x size icon of the pedal (the board's add menu): the enclosure scaled to the
    icon's height and centred, with its knobs, LED and footswitch. */
juce::Image pedalIcon (const FaceSpec& spec, int size);

/** The bypass mask: transparent outside the enclosure, black at alpha 128
    inside (the same outline as every pedal face of that size). */
juce::Image pedalOverlay (float width, float height, int factor);

/** The board's master-section face with the recessed pedal bay. */
juce::Image boardFace (int factor);

/** The board's about picture (logo). */
juce::Image boardLogo (int width, int height);

/** Face outline shared by faces and overlay (logical units scaled by factor). */
juce::Path enclosureOutline (float width, float height, float factor);
} // namespace artgen
