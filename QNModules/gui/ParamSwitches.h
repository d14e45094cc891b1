#pragma once
// Stepped controls: the film-strip switch (footswitches, LEDs that mirror a
// switch, toggles), the top bar's power switch, the drop-down menu of a
// choice parameter and the radio strip.
#include "QNModules/gui/ImageSprite.h"
#include "QNModules/gui/ParamComponent.h"

namespace QN
{
/** Two-state switch; on means the parameter's plain value is at least 0.5. */
class ParamSwitch : public juce::ToggleButton,
                    public ParamComponent
{
public:
    ParamSwitch (Parameter* parameterToUse, ImageSprite* spriteToUse);

    bool hitTest (int x, int y) override;
    void clicked (const juce::ModifierKeys& modifiers) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void parameterStateChanged (Parameter*) override;
    void parameterValueChanged (Parameter*, int changeKind) override;
    juce::Rectangle<int> getPopupArea() override;

    /** The frame shown for a state (frame-count rules of the strips). */
    static int frameFor (int frameCount, bool on, bool down);
    bool isParameterOn() const;
    ImageSprite* getSprite() const noexcept { return sprite; }

private:
    ImageSprite* sprite;
};

/** The small white power button of the top bar, built from embedded art. */
class PowerSwitch : public juce::Component
{
public:
    explicit PowerSwitch (Parameter* powerParameter);
    ~PowerSwitch() override;

    ParamSwitch& getSwitch() noexcept { return *button; }

private:
    std::unique_ptr<ImageSprite> sprite;
    std::unique_ptr<ParamSwitch> button;
};

/** A drop-down list of a choice (or stepped) parameter's values. */
class ParamMenu : public juce::ComboBox,
                  public ParamComponent,
                  public juce::ComboBox::Listener
{
public:
    explicit ParamMenu (Parameter* parameterToUse);
    ~ParamMenu() override;

    void comboBoxChanged (juce::ComboBox*) override;
    void parameterStateChanged (Parameter*) override;
    void parameterValueChanged (Parameter*, int changeKind) override;

    /** The item id that shows the parameter's current value. */
    int idForCurrentValue() const;

private:
    int start = 0, end = 0, interval = 1;
};

/** A strip of positions picked by clicking; one sprite frame per position. */
class ParamRadio : public juce::Component,
                   public ParamComponent,
                   public juce::SettableTooltipClient
{
public:
    ParamRadio (Parameter* parameterToUse, ImageSprite* spriteToUse, int itemCount, bool isHorizontal);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void parameterStateChanged (Parameter*) override;
    void parameterValueChanged (Parameter*, int changeKind) override;
    juce::Rectangle<int> getPopupArea() override;

    int getCurrentIndex() const noexcept { return currentIndex; }

private:
    void setIndex (int index);

    ImageSprite* sprite;
    int currentIndex = 0;
    int indexAtPress = 0;
    int itemCount;
    bool horizontal;
    bool gestureOpen = false;
};
} // namespace QN
