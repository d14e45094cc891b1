#pragma once
// Continuous controls: the film-strip knob every editor uses, and the linear
// fader and value box of the toolkit. All work on the parameter's normalised
// value (range 0..1, no interval): the parameter does all snapping.
#include "QNModules/gui/ImageSprite.h"
#include "QNModules/gui/LookAndFeels.h"
#include "QNModules/gui/ParamComponent.h"

namespace QN
{
/** Slider behaviour shared by the knob, fader and box: drag sensitivity,
    wheel steps, Alt-click reset, host gestures and value write-back. */
class ParamSlider : public juce::Slider,
                    public ParamComponent
{
public:
    explicit ParamSlider (Parameter* parameterToUse);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;
    double snapValue (double attemptedValue, juce::Slider::DragMode) override;

    void parameterStateChanged (Parameter*) override;
    void parameterValueChanged (Parameter*, int changeKind) override;

    /** The wheel movement handed to JUCE for a wheel event (deltaX dropped,
        deltaY scaled so a notch moves a discrete parameter one step). */
    juce::MouseWheelDetails adjustWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&) const;

protected:
    /** Mirrors the parameter's current value without notification. */
    void refreshFromParameter();
};

/** A film-strip knob: the frame shown follows the value. */
class ParamKnob : public ParamSlider
{
public:
    ParamKnob (Parameter* parameterToUse, ImageSprite* spriteToUse);

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    juce::Rectangle<int> getPopupArea() override;
    void preferencesChanged() override;

    /** The frame drawn for the current value. */
    int getFrameIndex() const;
    ImageSprite* getSprite() const noexcept { return sprite; }

private:
    ImageSprite* sprite;
    juce::SharedResourcePointer<UserPreferences> knobPreferences;
};

/** A linear fader whose thumb is frame 0 of a sprite. */
class ParamFader : public ParamSlider
{
public:
    ParamFader (Parameter* parameterToUse, ImageSprite* thumbSprite, bool isHorizontal);
    ~ParamFader() override;

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    juce::Rectangle<int> getPopupArea() override;

    juce::Rectangle<int> getThumbBounds();
    bool isHorizontalFader() const noexcept { return horizontal; }
    ImageSprite* getThumbSprite() const noexcept { return thumb; }

    /** Lays the travel out so that the pointer maps onto the thumb's centre. */
    class FaderLookAndFeel : public PluginLookAndFeel
    {
    public:
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

private:
    ImageSprite* thumb;
    bool horizontal;
    juce::SharedResourcePointer<FaderLookAndFeel> faderLookAndFeel;
};

/** A numeric value box with an optional bar; double-click to type a value. */
class ParamBox : public ParamSlider
{
public:
    /** barMode: -1 from the left edge, 0 from the centre, 1 to the right edge. */
    ParamBox (Parameter* parameterToUse, bool showText = true, bool showBar = true, int barMode = -1,
              juce::Colour textColour = juce::Colour (0xFFF0F0F0));
    ~ParamBox() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void controlHighlightChanged (Parameter*, bool highlighted, juce::Colour colour) override;

    juce::Colour getTextColour() const noexcept { return textColour; }
    juce::Label& getValueLabel() noexcept { return *valueLabel; }

private:
    std::unique_ptr<juce::Label> valueLabel;
    juce::SharedResourcePointer<ParameterPopupLookAndFeel> popupLookAndFeel;
    bool showText, showBar;
    int barMode;
    juce::Colour textColour;
};
} // namespace QN
