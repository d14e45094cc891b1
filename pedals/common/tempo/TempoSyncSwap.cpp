#include "pedals/common/tempo/TempoSyncSwap.h"

#include "dsp/SyncNotes.h"

#include <mutex>

namespace
{
/** Two threads can swap at once: a host restoring a state on its own thread, and the
    message thread running a Sync change handed over from the audio thread (or a rate
    change rerunning every reaction). A swap allocates (the text functions), so it has no
    place on the audio thread; the lock only ever waits for another swap, and one lock
    for all knobs is enough. Readers of the knob (a host asking for its text, the audio
    thread reading its value) never take it: the knob publishes its new shape whole. */
std::mutex& swapLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

void TempoSyncSwap::apply (QN::Parameter& time, bool synchronised, int changeKind) const
{
    const std::lock_guard<std::mutex> lock (swapLock());
    const float position = time.getValue();

    QN::Parameter::Shape shape;
    shape.discrete = synchronised;
    if (synchronised)
    {
        shape.range = { 0.0f, (float) (names.size() - 1), 1.0f, 1.0f };
        // Copies of the table reference: the table lives for the life of the library.
        const juce::StringArray* table = &names;
        shape.valueToText = [table] (float v) { return QN::noteValueToText (*table, v); };
        shape.textToValue = [table] (const juce::String& t) { return QN::noteTextToValue (*table, t); };
    }
    else
    {
        shape.range = freeRange();
    }

    // Range, snapping and texts change in one step, so a host reading the knob's text on
    // another thread meanwhile sees either the free or the synchronised knob.
    time.setShape (std::move (shape), changeKind);
    time.setDefaultValue (synchronised ? syncedDefault : freeDefault);

    // The position, constrained (snapped while discrete), and stored only when it differs
    // and nobody else has set the knob since: a host restoring its state on another thread
    // meanwhile keeps the value it restored. A stored change runs the reaction.
    const float before = time.getValue();
    if (time.replaceNormalisedValue (before, time.constrainNormalisedValue (position), changeKind))
        return;

    // The knob's meaning changed even when its stored value did not (a knob at 0 is 0 in
    // both ranges): its reaction runs once more so the sound follows the new meaning.
    if (time.valueChanged)
        time.valueChanged (&time);
}
