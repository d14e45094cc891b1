/*
 * Builds a new parameter from the entry's fields, reading the default as on from 0.5 up, as a
 * truncated index, or as the knob value.
 */
#include "pedals/common/PedalParameterSpec.h"

std::unique_ptr<QN::Parameter> PedalParameterSpec::create() const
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
