/*
 * Clamps a number to a range and rounds it to a step, edited by typing or by two repeating
 * buttons. Text is committed when the field loses focus, and the buttons add or subtract one step;
 * both go through setValue, which rewrites the text, updates the buttons and reports a changed
 * value. setRange derives the number of decimals and the input filter, then passes the current
 * value through setValue again.
 */
#include "QNModules/gui/SpinnerBox.h"

#include <cmath>
#include <limits>

namespace QN
{
SpinnerBox::SpinnerBox()
{
    textField.setJustification (juce::Justification::topRight);
    textField.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxLength, allowedCharacters), true);
    textField.setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    textField.setFont (juce::Font (14.0f));
    textField.onFocusLost = [this] { setValue (textField.getText().getDoubleValue()); };
    addAndMakeVisible (textField);

    minusButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    minusButton.setRepeatSpeed (300, 100, 20);
    minusButton.onClick = [this] { setValue (value - step); };
    addAndMakeVisible (minusButton);

    plusButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    plusButton.setRepeatSpeed (300, 100, 20);
    plusButton.onClick = [this] { setValue (value + step); };
    addAndMakeVisible (plusButton);

    setValue (value);
}

void SpinnerBox::setRange (double newMinimum, double newMaximum, double newStep)
{
    minimum = newMinimum;
    maximum = newMaximum;
    step = newStep;
    if (minimum > maximum)
        minimum = maximum;

    // The decimals come from the size of the step: 0.5 gives -log10 = 0.30, rounded up to 1, while
    // 10 gives -1 and so 0.
    const double digits = step > 0.0 ? std::ceil (-std::log10 (step)) : 0.0;
    decimals = digits > 0.0 ? (int) digits : 0;

    allowedCharacters = "0123456789";
    if (minimum < 0.0)
        allowedCharacters << "-";
    if (decimals > 0)
        allowedCharacters << ".";
    // The longer of the two limits as text: -20 to 0 with one decimal gives "-20.0" and "0.0", so
    // 5 characters.
    maxLength = juce::jmax (juce::String (maximum, decimals).length(), juce::String (minimum, decimals).length());
    textField.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxLength, allowedCharacters), true);
    setValue (value);
}

void SpinnerBox::setValue (double x)
{
    x = juce::jlimit (minimum, maximum, x);
    // A step of 0 would divide by zero: the value is then taken as it is.
    const double v = step > 0.0 ? std::round (x / step) * step : x;
    textField.setText (juce::String (v, decimals), false);

    const double eps = std::numeric_limits<double>::epsilon();
    // The tolerance is relative to the larger number, so rounding noise in v + step does not
    // disable a button that would land on the limit.
    auto exceeds = [eps] (double a, double b) { return a - b > eps * juce::jmax (std::abs (a), std::abs (b)); };
    plusButton.setEnabled (! exceeds (v + step, maximum));
    minusButton.setEnabled (! exceeds (minimum, v - step));

    // Stored before the callback, so onValueChange reads the new value.
    if (v != value)
    {
        value = v;
        if (onValueChange)
            onValueChange();
    }
}

void SpinnerBox::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.items.add (juce::FlexItem (textField).withFlex (1.0f));
    box.items.add (juce::FlexItem().withWidth (2.0f));
    box.items.add (juce::FlexItem (minusButton).withWidth (18.0f));
    box.items.add (juce::FlexItem (plusButton).withWidth (18.0f));
    box.performLayout (getLocalBounds());
}
} // namespace QN
