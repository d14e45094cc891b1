#pragma once
// The tempo control of the standalone board (a host gives the tempo in a
// plug-in): a number dragged up and down, with the caption "BPM".
#include "QNModules/gui/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PedalChain;

class BpmLabel : public juce::Component,
                 public juce::Slider::Listener
{
public:
    explicit BpmLabel (PedalChain& chain);
    ~BpmLabel() override;

    void resized() override;
    void sliderValueChanged (juce::Slider*) override;

    juce::Slider& getSlider() noexcept { return slider; }

private:
    /** Only the number shows: white text on a faint box, digits only. */
    struct BpmLookAndFeel : public QN::PluginLookAndFeel
    {
        juce::Label* createSliderTextBox (juce::Slider&) override;
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

    PedalChain* chain;
    juce::Label caption;
    juce::Slider slider;
    BpmLookAndFeel bpmlnf;
};
