/*
 * Gives widget tests what a host and a desktop would normally supply, so that controls can be
 * driven and drawn without a window. Widgets bind to the processor's parameters, the synthetic
 * mouse and wheel events are passed straight to their handlers, and a recorder attached to the
 * same processor collects the resulting notifications by parameter index. Numbered strips and the
 * render helper cover the drawing side: a widget is drawn into an image, and its grey level tells
 * which frame was used. The processor has to outlive the widgets and recorders attached to it.
 */
#pragma once
// A small processor with the parameter kinds the widgets bind to, a recorder
// of host gestures, and synthetic mouse events for driving widgets headless.
#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace QN::GuiTest
{
class TestProcessor : public BaseAudioProcessor
{
public:
    TestProcessor()
        : BaseAudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        // addParameter takes ownership, so the members are plain pointers that stay valid as long
        // as the processor. The order of these calls decides the parameter indices that listeners
        // receive.
        addParameter (power = new Parameter ("ctl0", "Power", true));
        addParameter (gain = new Parameter ("gain", "Gain", "dB", juce::NormalisableRange<float> (0.0f, 10.0f), 5.0f));
        addParameter (steps = new Parameter ("stps", "Steps", juce::StringArray { "A", "B", "C", "D" }, 0));
        addParameter (choice = new Parameter ("chce", "Choice", juce::StringArray { "Off", "One", "Two", "Three", "Four" }, 0));
        addParameter (mode = new Parameter ("mode", "Mode", false));
        gain->helpText = "Input gain";
    }

    void reset() override {}
    // There is no editor to create here; tests that need one construct it directly with the
    // processor.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void sampleRateChanged() override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    Parameter* power = nullptr;
    Parameter* gain = nullptr;
    Parameter* steps = nullptr;
    Parameter* choice = nullptr;
    Parameter* mode = nullptr;
};

/** Counts host gestures and value reports per parameter index. */
struct HostRecorder : juce::AudioProcessorListener
{
    // Listens from construction to destruction, so declare it after the processor, which must
    // still exist when the listener is removed.
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    // Keeps the index and drops the value. Repeated reports are kept too, so the vector's size is
    // the number of notifications.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }

    juce::AudioProcessor& processor;
    std::vector<int> begins, ends, changes;
};

/** A mouse event on `component` at `position` (component coordinates). */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods = {}, juce::Point<float> downPosition = {},
                                    bool dragged = false, int64_t timeMs = 1000)
{
    // The event time and the mouse-down time are the same, and the click count is 1. For a drag,
    // pass the down position as well: from (10, 60) to (10, 40) the offset is -20 vertically.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, juce::Time (timeMs), downPosition, juce::Time (timeMs), 1, dragged);
}

inline juce::ModifierKeys leftButton (int extra = 0)
{
    // Further modifier flags, such as shift, are combined with the button through `extra`.
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

inline juce::MouseWheelDetails wheel (float deltaY, bool smooth = false, float deltaX = 0.0f)
{
    // The struct has no default values, so each field is set here.
    juce::MouseWheelDetails d;
    d.deltaX = deltaX;
    d.deltaY = deltaY;
    d.isReversed = false;
    d.isSmooth = smooth;
    d.isInertial = false;
    return d;
}

/** A synthetic film strip: frame i is filled with grey level i (opaque),
    so a drawn frame can be told from its pixels. */
inline juce::Image numberedStrip (int frameWidth, int frameHeight, int frames, bool horizontal = false)
{
    juce::Image strip (juce::Image::ARGB, horizontal ? frameWidth * frames : frameWidth,
                       horizontal ? frameHeight : frameHeight * frames, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        // The level is a single byte, so frames are distinct up to 256; frame 256 would look like
        // frame 0. Frame 0 is opaque black, which still differs from an undrawn, transparent
        // pixel.
        g.setColour (juce::Colour ((juce::uint8) i, (juce::uint8) i, (juce::uint8) i));
        if (horizontal)
            g.fillRect (i * frameWidth, 0, frameWidth, frameHeight);
        else
            g.fillRect (0, i * frameHeight, frameWidth, frameHeight);
    }
    return strip;
}

/** Renders a component alone (no parent) to an image at scale 1. */
inline juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
} // namespace QN::GuiTest
