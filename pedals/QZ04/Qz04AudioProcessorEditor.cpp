/*
 * Lays out the optical compressor's face and builds its editor. One of two layouts, each with its
 * own image and coordinates, is compiled in by QN_PEDAL_SINGLE_PLUGIN, and the constructor hands
 * the chosen one to PedalEditor.
 */
#include "pedals/QZ04/Qz04AudioProcessorEditor.h"

#include "resources/art/ArtData.h"

const PedalFace& Qz04AudioProcessorEditor::getFace()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every editor opened later.
    static const PedalFace face {
        QN::Art::singleFaceQz04_png, QN::Art::singleFaceQz04_pngSize,
        {
          { PedalFaceControl::knob, "Output", 67, 57 },
          { PedalFaceControl::knob, "Threshold", 195, 57 },
          { PedalFaceControl::powerFootswitch, nullptr, 127, 217 },
          { PedalFaceControl::powerLed, nullptr, 144, 16 },
        }
    };
#else
    static const PedalFace face {
        QN::Art::faceQz04_png, QN::Art::faceQz04_pngSize,
        {
          { PedalFaceControl::knob, "Output", 53, 59 },
          { PedalFaceControl::knob, "Threshold", 155, 59 },
          { PedalFaceControl::powerFootswitch, nullptr, 101, 187 },
          { PedalFaceControl::powerLed, nullptr, 115, 26 },
        }
    };
#endif
    return face;
}

Qz04AudioProcessorEditor::Qz04AudioProcessorEditor (Qz04AudioProcessor& processor)
    : PedalEditor (processor, presetManagerOf (processor), getFace())
{
}

juce::AudioProcessorEditor* Qz04AudioProcessor::createEditor()
{
    auto* editor = new Qz04AudioProcessorEditor (*this);
    // Applied as a separate step once the editor is fully constructed; the caller then owns the
    // returned pointer.
    editor->applyInitialScale();
    return editor;
}
