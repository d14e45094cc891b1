/*
 * Draws a round button with a cross and a horizontal black fade, each in two forms chosen by a
 * compile-time flag. The button also listens to the shared user preferences from construction to
 * destruction, and renews its tooltip when they call it back.
 */
#pragma once
// The round add ("+") and remove ("x") buttons of the pedal chain, drawn in
// code, and the shadows that show the row continues past an edge.
#include "QNModules/core/UserPreferences.h"

#include <juce_gui_basics/juce_gui_basics.h>

template <bool isRemove>
class CrossButton : public juce::Button,
                    public QN::UserPreferences::Listener
{
public:
    CrossButton() : juce::Button ({})
    {
        preferences->addListener (this);
        // Sets the first tooltip, which would otherwise stay empty until a preference changes.
        preferencesChanged();
    }
    // The shared preferences can outlive this button, so they must not keep a pointer to it.
    ~CrossButton() override { preferences->removeListener (this); }

    void preferencesChanged() override
    {
        const bool help = preferences->getBoolValue ("showHelpTooltips", true);
        setTooltip (help ? (isRemove ? "Remove pedal from the chain" : "Add new pedal to the chain") : juce::String());
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        // The one-pixel inset leaves room for the outer half of the two-pixel outline.
        const juce::Rectangle<float> circle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
        const auto alpha = (juce::uint8) (highlighted ? 255 : 191);
        g.setColour (down ? juce::Colours::black.brighter (0.4f) : juce::Colours::black.withAlpha (alpha));
        g.fillEllipse (circle);
        const auto ring = juce::Colours::white.withAlpha (alpha);
        g.setColour (ring);
        g.drawEllipse (circle, 2.0f);

        // The cross keeps 7 pixels from the edges: a width of 30 gives an arm of 16, from 7 to 23.
        // At 14 or less it shrinks to nothing.
        const float gw = juce::jmax (w - 14.0f, 0.0f), gh = juce::jmax (h - 14.0f, 0.0f);
        const float cx = 7.0f + gw / 2.0f, cy = 7.0f + gh / 2.0f;
        juce::Path glyph;
        glyph.startNewSubPath (cx, 7.0f);
        glyph.lineTo (cx, 7.0f + gh);
        glyph.startNewSubPath (7.0f, cy);
        glyph.lineTo (7.0f + gw, cy);
        // An eighth of a turn about the centre makes the plus an x with arms of the same length.
        if (isRemove)
            glyph.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f, cx, cy));
        g.strokePath (glyph, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

private:
    juce::SharedResourcePointer<QN::UserPreferences> preferences;
};

template <bool isRight>
class EdgeShadow : public juce::Component
{
public:
    EdgeShadow()
    {
        setOpaque (false);
        // Keeps the painted fade as an image, so that repaints around it need not draw the
        // gradient again.
        setBufferedToImage (true);
        // Lets clicks through to whatever lies under the shadow.
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        const auto solid = juce::Colours::black, clear = juce::Colours::transparentBlack;
        // The solid end lies at the outer edge: the right-hand shadow darkens from left to right,
        // the other one the opposite way.
        g.setGradientFill (juce::ColourGradient (isRight ? clear : solid, 0.0f, 0.0f,
                                                 isRight ? solid : clear, (float) getWidth(), 0.0f, false));
        g.fillAll();
    }
};
