/*
 * Describes where the pedal's controls sit on its face image and creates the editor that shows
 * them. The build flag picks one of two images with matching coordinates, and both layouts carry
 * the same controls.
 */
#include "pedals/QZ07/Qz07AudioProcessorEditor.h"

#include "resources/art/ArtData.h"

const PedalFace& Qz07AudioProcessorEditor::getFace()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // Built on the first call and shared by all editors afterwards. The names match those given to
    // the parameters in addParameters, so renaming one there means renaming it in both layouts.
    // Mode appears twice, as switch and as lamp.
    static const PedalFace face {
        QN::Art::singleFaceQz07_png, QN::Art::singleFaceQz07_pngSize,
        {
          { PedalFaceControl::knob, "Speed", 67, 52 },
          { PedalFaceControl::knob, "Depth", 195, 52 },
          { PedalFaceControl::footswitch, "Mode", 49, 217 },
          { PedalFaceControl::modeLed, "Mode", 54, 194 },
          { PedalFaceControl::toggle, "Sync", 145, 62 },
          { PedalFaceControl::powerFootswitch, nullptr, 206, 217 },
          { PedalFaceControl::rateLed, nullptr, 144, 13 },
        }
    };
#else
    static const PedalFace face {
        QN::Art::faceQz07_png, QN::Art::faceQz07_pngSize,
        {
          { PedalFaceControl::knob, "Speed", 53, 55 },
          { PedalFaceControl::knob, "Depth", 155, 55 },
          { PedalFaceControl::footswitch, "Mode", 39, 187 },
          { PedalFaceControl::modeLed, "Mode", 43, 169 },
          { PedalFaceControl::toggle, "Sync", 115, 63 },
          { PedalFaceControl::powerFootswitch, nullptr, 164, 187 },
          { PedalFaceControl::rateLed, nullptr, 115, 24 },
        }
    };
#endif
    return face;
}

// The lamp callback keeps a reference to the processor, which therefore has to outlive the editor.
Qz07AudioProcessorEditor::Qz07AudioProcessorEditor (Qz07AudioProcessor& processor)
    : PedalEditor (processor, presetManagerOf (processor), getFace(),
                   [&processor] { return processor.getRateLight(); })
{
}

juce::AudioProcessorEditor* Qz07AudioProcessor::createEditor()
{
    // The caller takes ownership of the returned editor. The scale is applied once construction
    // has finished.
    auto* editor = new Qz07AudioProcessorEditor (*this);
    editor->applyInitialScale();
    return editor;
}
