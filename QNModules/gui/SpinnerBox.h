#pragma once
// A numeric entry with a text field and "-" / "+" buttons (the preferences'
// VU calibration). Not bound to a parameter.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QN
{
class SpinnerBox : public juce::Component
{
public:
    SpinnerBox();

    /** Called after the value changed. */
    std::function<void()> onValueChange;

    void setRange (double minimum, double maximum, double step);
    /** Clamps, rounds to the step, shows the value and updates the buttons. */
    void setValue (double newValue);
    double getValue() const noexcept { return value; }

    void resized() override;

    juce::TextEditor& getTextField() noexcept { return textField; }
    juce::TextButton& getMinusButton() noexcept { return minusButton; }
    juce::TextButton& getPlusButton() noexcept { return plusButton; }
    int getDecimals() const noexcept { return decimals; }
    juce::String getAllowedCharacters() const { return allowedCharacters; }
    int getMaxLength() const noexcept { return maxLength; }

private:
    juce::TextEditor textField;
    juce::TextButton minusButton { "-" }, plusButton { "+" };
    double minimum = 0.0, maximum = 1.0, value = 0.0, step = 1.0;
    int decimals = 0;
    juce::String allowedCharacters { "0123456789" };
    int maxLength = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpinnerBox)
};
} // namespace QN
