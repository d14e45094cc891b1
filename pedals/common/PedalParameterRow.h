#pragma once

#include "QNModules/core/Parameter.h"

#include <functional>
#include <initializer_list>
#include <memory>

/** One row of a pedal's parameter table: what the host and the editors see of a
    control. Every knob of every pedal runs from 0 to 10 in steps of 0.1 with a
    plain number as its text; the names are the interface between processor,
    editor and legacy readers, so they are written exactly once, here. */
struct PedalParameterRow
{
    enum class Kind
    {
        onOff,
        knob,
        choice
    };

    const char* id;
    const char* name;
    Kind kind;
    float defaultValue;           // knob: plain value; on/off: 0 or 1; choice: index
    const char* helpText;
    juce::StringArray choices {}; // choice only
    bool global = false;          // stays out of presets and reset-to-defaults

    static PedalParameterRow knob (const char* id, const char* name, float defaultValue, const char* helpText)
    {
        return { id, name, Kind::knob, defaultValue, helpText };
    }

    static PedalParameterRow onOff (const char* id, const char* name, bool defaultOn, const char* helpText)
    {
        return { id, name, Kind::onOff, defaultOn ? 1.0f : 0.0f, helpText };
    }

    static PedalParameterRow choice (const char* id, const char* name, juce::StringArray choices,
                                      int defaultIndex, const char* helpText)
    {
        return { id, name, Kind::choice, (float) defaultIndex, helpText, std::move (choices) };
    }

    /** The first parameter of every pedal. */
    static PedalParameterRow power()
    {
        auto entry = onOff ("ctl0", "Power", true, "Effect bypass");
        entry.global = true;
        return entry;
    }

    /** The knob range shared by every pedal: 0 to 10, interval 0.1, linear. */
    static juce::NormalisableRange<float> knobRange() { return { 0.0f, 10.0f, 0.1f, 1.0f }; }

    /** A new parameter for this row (not yet given its reaction). */
    std::unique_ptr<QN::Parameter> create() const;
};

/** A parameter's value-changed reaction: runs on the thread that changed the value. */
using PedalReaction = std::function<void (QN::Parameter*)>;

/** A table row together with its reaction. */
struct PedalParameterWithReaction
{
    PedalParameterRow entry;
    PedalReaction reaction;
};
