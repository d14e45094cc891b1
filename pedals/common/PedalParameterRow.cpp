/*
 * Turns a table row into a new parameter owned by the caller; its one float default serves as
 * switch state, choice index or knob value.
 */
#include "pedals/common/PedalParameterRow.h"

std::unique_ptr<QN::Parameter> PedalParameterRow::create() const
{
    switch (kind)
    {
        case Kind::onOff:
            return std::make_unique<QN::Parameter> (id, name, defaultValue >= 0.5f);
        case Kind::choice:
            return std::make_unique<QN::Parameter> (id, name, choices, (int) defaultValue);
        case Kind::knob:
            break;
    }
    return std::make_unique<QN::Parameter> (id, name, juce::String(), knobRange(), defaultValue);
}
