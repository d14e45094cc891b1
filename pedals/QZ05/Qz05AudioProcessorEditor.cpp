/*
 * Lays out the enhancer's face and builds its editor. The image and the control positions belong
 * together, and QN_PEDAL_SINGLE_PLUGIN selects one such pair at compile time.
 */
#include "pedals/QZ05/Qz05AudioProcessorEditor.h"

#include "resources/art/ArtData.h"

const PedalFace& Qz05AudioProcessorEditor::getFace()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // Initialised on the first call and shared by all editors of this pedal. The knob strings
    // equal the names the processor gives its parameters; footswitch and light carry no name.
    static const PedalFace face {
        QN::Art::singleFaceQz05_png, QN::Art::singleFaceQz05_pngSize,
        {
          { PedalFaceControl::knob, "Lo Contour", 67, 52 },
          { PedalFaceControl::knob, "Process", 195, 52 },
          { PedalFaceControl::powerFootswitch, nullptr, 127, 217 },
          { PedalFaceControl::powerLed, nullptr, 144, 16 },
        }
    };
#else
    static const PedalFace face {
        QN::Art::faceQz05_png, QN::Art::faceQz05_pngSize,
        {
          { PedalFaceControl::knob, "Lo Contour", 53, 55 },
          { PedalFaceControl::knob, "Process", 155, 55 },
          { PedalFaceControl::powerFootswitch, nullptr, 101, 187 },
          { PedalFaceControl::powerLed, nullptr, 115, 26 },
        }
    };
#endif
    return face;
}

Qz05AudioProcessorEditor::Qz05AudioProcessorEditor (Qz05AudioProcessor& processor)
    : PedalEditor (processor, presetManagerOf (processor), getFace())
{
}

juce::AudioProcessorEditor* Qz05AudioProcessor::createEditor()
{
    auto* editor = new Qz05AudioProcessorEditor (*this);
    // Runs after construction has finished, so it acts on a complete editor, which then passes to
    // the caller.
    editor->applyInitialScale();
    return editor;
}
