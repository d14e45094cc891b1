/*
 * Lists the controls of the overdrive's face with their positions and builds an editor from that
 * list. createEditor is defined here, which keeps the editor type out of the processor's header.
 */
#include "pedals/QZ02/Qz02AudioProcessorEditor.h"

#include "resources/art/ArtData.h"

// The face is a local static, built on the first call, so the reference passed to PedalEditor
// stays valid.
const PedalFace& Qz02AudioProcessorEditor::getFace()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // Positions belong to this image alone: knobs are 80 units apart here and 64 in the other
    // build.
    static const PedalFace face {
        QN::Art::singleFaceQz02_png, QN::Art::singleFaceQz02_pngSize,
        {
          { PedalFaceControl::knob, "Level", 51, 52 },
          { PedalFaceControl::knob, "Tone", 131, 52 },
          { PedalFaceControl::knob, "Gain", 211, 52 },
          { PedalFaceControl::powerFootswitch, nullptr, 127, 215 },
          { PedalFaceControl::powerLed, nullptr, 144, 10 },
        }
    };
#else
    static const PedalFace face {
        QN::Art::faceQz02_png, QN::Art::faceQz02_pngSize,
        {
          { PedalFaceControl::knob, "Level", 40, 55 },
          { PedalFaceControl::knob, "Tone", 104, 55 },
          { PedalFaceControl::knob, "Gain", 168, 55 },
          { PedalFaceControl::powerFootswitch, nullptr, 101, 185 },
          { PedalFaceControl::powerLed, nullptr, 115, 21 },
        }
    };
#endif
    return face;
}

Qz02AudioProcessorEditor::Qz02AudioProcessorEditor (Qz02AudioProcessor& processor)
    : PedalEditor (processor, presetManagerOf (processor), getFace())
{
}

juce::AudioProcessorEditor* Qz02AudioProcessor::createEditor()
{
    auto* editor = new Qz02AudioProcessorEditor (*this);
    editor->applyInitialScale();
    return editor;
}
