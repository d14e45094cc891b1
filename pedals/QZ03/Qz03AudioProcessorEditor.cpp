/*
 * Lists the controls of the chorus/vibrato face and builds the editor from them. The editor also
 * receives a function that fetches the rate lamp's brightness from the processor.
 */
#include "pedals/QZ03/Qz03AudioProcessorEditor.h"

#include "resources/art/ArtData.h"

const PedalFace& Qz03AudioProcessorEditor::getFace()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // The names match those the processor gives its parameters, so renaming one there means
    // renaming it in both tables. Mode appears twice, once for its switch and once for its lamp.
    static const PedalFace face {
        QN::Art::singleFaceQz03_png, QN::Art::singleFaceQz03_pngSize,
        {
          { PedalFaceControl::knob, "Speed", 67, 52 },
          { PedalFaceControl::knob, "Depth", 195, 52 },
          { PedalFaceControl::footswitch, "Mode", 49, 217 },
          { PedalFaceControl::modeLed, "Mode", 54, 194 },
          { PedalFaceControl::toggle, "Sync", 145, 63 },
          { PedalFaceControl::powerFootswitch, nullptr, 206, 217 },
          { PedalFaceControl::rateLed, nullptr, 144, 15 },
        }
    };
#else
    static const PedalFace face {
        QN::Art::faceQz03_png, QN::Art::faceQz03_pngSize,
        {
          { PedalFaceControl::knob, "Speed", 53, 55 },
          { PedalFaceControl::knob, "Depth", 155, 55 },
          { PedalFaceControl::footswitch, "Mode", 39, 187 },
          { PedalFaceControl::modeLed, "Mode", 43, 169 },
          { PedalFaceControl::toggle, "Sync", 115, 64 },
          { PedalFaceControl::powerFootswitch, nullptr, 164, 187 },
          { PedalFaceControl::rateLed, nullptr, 115, 25 },
        }
    };
#endif
    return face;
}

// The lambda holds a reference to the processor, which must therefore outlive the editor.
Qz03AudioProcessorEditor::Qz03AudioProcessorEditor (Qz03AudioProcessor& processor)
    : PedalEditor (processor, presetManagerOf (processor), getFace(),
                   [&processor] { return processor.getRateLight(); })
{
}

juce::AudioProcessorEditor* Qz03AudioProcessor::createEditor()
{
    // The caller takes ownership of the returned editor, as JUCE expects.
    auto* editor = new Qz03AudioProcessorEditor (*this);
    editor->applyInitialScale();
    return editor;
}
