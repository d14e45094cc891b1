/*
 * Describes the delay pedal's front panel as a constant table and builds its editor from it. The
 * build flag selects one of two tables, each pairing a background image with nine controls at
 * positions that suit that image. The constructor hands the table to PedalEditor together with the
 * processor and its preset manager, so nothing is laid out or drawn here.
 */
#include "pedals/QZ08/Qz08AudioProcessorEditor.h"

#include "resources/art/ArtData.h"

const PedalFace& Qz08AudioProcessorEditor::getFace()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // Same nine controls in the same order as the other branch; only image and coordinates differ,
    // so a control added here belongs there too.
    static const PedalFace face {
        QN::Art::singleFaceQz08_png, QN::Art::singleFaceQz08_pngSize,
        {
          { PedalFaceControl::knob, "Time 1", 42, 42 },
          { PedalFaceControl::knob, "Time 2", 130, 42 },
          { PedalFaceControl::knob, "Repeat", 218, 42 },
          { PedalFaceControl::knob, "Mix", 130, 133 },
          { PedalFaceControl::footswitch, "Mode", 49, 220 },
          { PedalFaceControl::modeLed, "Mode", 54, 187 },
          { PedalFaceControl::toggle, "Sync", 145, 217 },
          { PedalFaceControl::powerFootswitch, nullptr, 207, 220 },
          { PedalFaceControl::powerLed, nullptr, 144, 5 },
        }
    };
#else
    static const PedalFace face {
        QN::Art::faceQz08_png, QN::Art::faceQz08_pngSize,
        {
          { PedalFaceControl::knob, "Time 1", 33, 47 },
          { PedalFaceControl::knob, "Time 2", 103, 47 },
          { PedalFaceControl::knob, "Repeat", 174, 47 },
          { PedalFaceControl::knob, "Mix", 103, 120 },
          { PedalFaceControl::footswitch, "Mode", 39, 189 },
          { PedalFaceControl::modeLed, "Mode", 43, 163 },
          { PedalFaceControl::toggle, "Sync", 115, 187 },
          { PedalFaceControl::powerFootswitch, nullptr, 165, 189 },
          { PedalFaceControl::powerLed, nullptr, 115, 17 },
        }
    };
#endif
    // A function-local static: built on the first call, shared by all editors and valid until the
    // program ends.
    return face;
}

Qz08AudioProcessorEditor::Qz08AudioProcessorEditor (Qz08AudioProcessor& processor)
    : PedalEditor (processor, presetManagerOf (processor), getFace())
{
}

juce::AudioProcessorEditor* Qz08AudioProcessor::createEditor()
{
    auto* editor = new Qz08AudioProcessorEditor (*this);
    // Called on the finished object, after both constructors have run.
    editor->applyInitialScale();
    return editor;
}
