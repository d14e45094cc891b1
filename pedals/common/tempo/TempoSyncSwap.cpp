#include "pedals/common/tempo/TempoSyncSwap.h"

#include "dsp/SyncNotes.h"

#include <mutex>

namespace
{
/** The swap rewrites the knob's range and text functions, which are not atomic. Two
    threads can run it at once: host automation of Sync, and a rate change that reruns
    every reaction. A swap is rare and allocates anyway (the text functions), so it has
    no place on the audio thread; the lock only ever waits for another swap, and one
    lock for all knobs is enough. */
std::mutex& swapLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

void TempoSyncSwap::apply (QN::Parameter& time, bool synchronised) const
{
    const std::lock_guard<std::mutex> lock (swapLock());
    const float position = time.getValue();

    if (synchronised)
        time.setRange ({ 0.0f, (float) (names.size() - 1), 1.0f, 1.0f });
    else
        time.setRange (freeRange());

    time.setDiscrete (synchronised);
    time.setDefaultValue (synchronised ? syncedDefault : freeDefault);

    if (synchronised)
    {
        // Copies of the table reference: the table lives for the life of the library.
        const juce::StringArray* table = &names;
        time.setValueToTextFunction ([table] (float v) { return QN::noteValueToText (*table, v); });
        time.setTextToValueFunction ([table] (const juce::String& t) { return QN::noteTextToValue (*table, t); });
    }
    else
    {
        time.setValueToTextFunction ({});
        time.setTextToValueFunction ({});
    }

    // Constrained (snapped while discrete) and stored only when it differs; the reaction runs.
    time.setNormalisedValue (position, QN::Parameter::restore);
}
