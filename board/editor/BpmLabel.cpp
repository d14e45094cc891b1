/*
 * Builds a draggable, editable number with a caption beside it and passes each change of the
 * number to the pedal chain as its tempo. The nested look-and-feel styles the slider's text box
 * and limits what can be typed there.
 */
#include "board/editor/BpmLabel.h"

#include "board/PedalChain.h"

BpmLabel::BpmLabel (PedalChain& chainToUse) : chain (&chainToUse)
{
    caption.setText ("BPM", juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 153));
    caption.setFont (juce::Font (11.0f));
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setEditable (false);
    addAndMakeVisible (caption);

    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    slider.setRange (20.0, 200.0, 1.0);
    slider.setTextBoxIsEditable (true);
    // The listener is already attached when the starting value is set, so that call must be
    // silent, or opening the editor would send the chain its own tempo.
    slider.addListener (this);
    // The chain's tempo, not a fixed 120: an editor opened again shows what the pedals run at.
    slider.setValue (chain->getBpm(), juce::dontSendNotification);
    slider.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // A drag sends one tempo, on release: every tempo change re-times the pedals.
    slider.setChangeNotificationOnlyOnRelease (true);
    // The false turns the double-click reset off, so the 120 has no effect.
    slider.setDoubleClickReturnValue (false, 120.0);
    slider.setLookAndFeel (&bpmlnf);
    slider.setVelocityBasedMode (true);
    slider.setVelocityModeParameters (0.2, 1, 0.05, false);
    addAndMakeVisible (slider);
}

BpmLabel::~BpmLabel()
{
    // The look-and-feel is declared after the slider and destroyed before it, so the slider has to
    // let go of it first.
    slider.setLookAndFeel (nullptr);
}

void BpmLabel::resized()
{
    // At a width of 80 the caption takes 30 and the slider 50; at 30 or less the slider gets no
    // width.
    const int c = juce::jmin (getWidth(), 30);
    caption.setBounds (getWidth() - c, 0, c, getHeight());
    slider.setBounds (0, 0, getWidth() - c, getHeight());
}

void BpmLabel::sliderValueChanged (juce::Slider* s)
{
    if (chain != nullptr)
        chain->setBpm (s->getValue());
}

juce::Label* BpmLabel::BpmLookAndFeel::createSliderTextBox (juce::Slider& s)
{
    auto* label = QN::PluginLookAndFeel::createSliderTextBox (s);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    label->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff808080));
    // The label creates a new text editor each time editing starts, so the limits are set here and
    // not once at construction.
    label->onEditorShow = [label] {
        if (auto* editor = label->getCurrentTextEditor())
        {
            // Three digits cover the range up to 200; a typed 999 passes here and is then limited
            // by the slider's range.
            editor->setInputRestrictions (3, "0123456789");
            editor->setPopupMenuEnabled (false);
        }
    };
    return label;
}

void BpmLabel::BpmLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (0.0f, 1.0f, (float) juce::jmax (width, 0), (float) juce::jmax (height - 2, 0), 2.0f);
}
