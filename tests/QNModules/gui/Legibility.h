#pragma once
// How legible text is in a picture: the contrast ratio of the text's pixels against the
// ground they are drawn on, from the relative luminance of sRGB colours (as accessibility
// guidelines define it; 4.5 is their minimum for body text, 1 is no contrast at all).
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace QN::GuiTest
{
/** Relative luminance of an opaque sRGB colour, 0 (black) to 1 (white). */
double relativeLuminance (juce::Colour colour);

/** (lighter + 0.05) / (darker + 0.05): 1 to 21. */
double contrastRatio (juce::Colour a, juce::Colour b);

struct TextContrast
{
    double ratio = 0.0;
    juce::Colour ground, ink;
};

/** The ground is the colour most pixels of `groundArea` have; the ink is the pixel of
    `textArea` (outside `excluded`) that stands out from it most, not counting the few
    strongest, so a stray pixel of something else cannot pass for text. Text that is drawn
    in its ground's colour gives 1. Areas are in the picture's pixels. */
TextContrast measureText (const juce::Image& picture, juce::Rectangle<int> textArea, juce::Rectangle<int> groundArea,
                          const std::vector<juce::Rectangle<int>>& excluded = {});
} // namespace QN::GuiTest
