/*
 * Describes the fuzz pedal's face as a table of one image and its control positions, chosen at
 * compile time, and hands it to the PedalEditor base. The processor's createEditor is defined here
 * as well, which keeps the editor header out of the processor's own source.
 */
#include "pedals/QZ01/Qz01AudioProcessorEditor.h"

#include "resources/art/ArtData.h"

const PedalFace& Qz01AudioProcessorEditor::getFace()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // A function-local static, so the returned reference stays valid after the call and later
    // editors share one table.
    static const PedalFace face {
        QN::Art::singleFaceQz01_png, QN::Art::singleFaceQz01_pngSize,
        {
          { PedalFaceControl::knob, "Volume", 67, 52 },
          { PedalFaceControl::knob, "Fuzz", 195, 52 },
          { PedalFaceControl::powerFootswitch, nullptr, 127, 217 },
          { PedalFaceControl::powerLed, nullptr, 144, 15 },
        }
    };
#else
    static const PedalFace face {
        QN::Art::faceQz01_png, QN::Art::faceQz01_pngSize,
        {
          { PedalFaceControl::knob, "Volume", 53, 55 },
          { PedalFaceControl::knob, "Fuzz", 155, 55 },
          { PedalFaceControl::powerFootswitch, nullptr, 101, 187 },
          { PedalFaceControl::powerLed, nullptr, 115, 25 },
        }
    };
#endif
    return face;
}

Qz01AudioProcessorEditor::Qz01AudioProcessorEditor (Qz01AudioProcessor& processor)
    : PedalEditor (processor, presetManagerOf (processor), getFace())
{
}

juce::AudioProcessorEditor* Qz01AudioProcessor::createEditor()
{
    auto* editor = new Qz01AudioProcessorEditor (*this);
    editor->applyInitialScale();
    return editor;
}
