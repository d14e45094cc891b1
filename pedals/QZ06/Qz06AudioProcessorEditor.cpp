/*
 * Lays out the phase-vibe's face and builds its editor. Besides two knobs it has a Sync toggle and
 * a light that follows the oscillator, and QN_PEDAL_SINGLE_PLUGIN chooses between two sets of
 * image and positions.
 */
#include "pedals/QZ06/Qz06AudioProcessorEditor.h"

#include "resources/art/ArtData.h"

const PedalFace& Qz06AudioProcessorEditor::getFace()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // Created once on the first call, so all editors share the same face.
    static const PedalFace face {
        QN::Art::singleFaceQz06_png, QN::Art::singleFaceQz06_pngSize,
        {
          { PedalFaceControl::knob, "Speed", 67, 52 },
          { PedalFaceControl::knob, "Intensity", 195, 52 },
          { PedalFaceControl::toggle, "Sync", 145, 63 },
          { PedalFaceControl::powerFootswitch, nullptr, 127, 217 },
          { PedalFaceControl::rateLed, nullptr, 144, 13 },
        }
    };
#else
    static const PedalFace face {
        QN::Art::faceQz06_png, QN::Art::faceQz06_pngSize,
        {
          { PedalFaceControl::knob, "Speed", 53, 55 },
          { PedalFaceControl::knob, "Intensity", 155, 55 },
          { PedalFaceControl::toggle, "Sync", 115, 64 },
          { PedalFaceControl::powerFootswitch, nullptr, 101, 187 },
          { PedalFaceControl::rateLed, nullptr, 115, 24 },
        }
    };
#endif
    return face;
}

// The callback feeds the rate light and holds the processor by reference, so the processor must
// outlive the editor.
Qz06AudioProcessorEditor::Qz06AudioProcessorEditor (Qz06AudioProcessor& processor)
    : PedalEditor (processor, presetManagerOf (processor), getFace(),
                   [&processor] { return processor.getRateLight(); })
{
}

juce::AudioProcessorEditor* Qz06AudioProcessor::createEditor()
{
    auto* editor = new Qz06AudioProcessorEditor (*this);
    // Called on the finished editor, before the caller takes ownership.
    editor->applyInitialScale();
    return editor;
}
