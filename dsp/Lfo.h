#pragma once
// The low-frequency oscillator of the modulation pedals.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace QN
{
/** A unipolar sine (0..1) read from a 2048-point table with linear interpolation, at a
    free rate (cycles per second) or locked to a tempo (beats per second times the chosen
    note value's cycles per beat), plus the 10 ms ramped depth the pedals apply to it.

    Control side (any thread): setFreeRate, setSyncedRate, setDepthTarget. Each update
    crosses to the audio thread as one atomic word, so a rate never arrives without its
    note value and sync state, and neither side waits.
    Audio side: nextDepth, tick, resetPhase (the last only while processing is suspended).
*/
class Lfo
{
public:
    static constexpr int tableSize = 2048;

    /** A rate that is not positive (or not a number) builds the oscillator for 44100. */
    explicit Lfo (float sampleRate);

    //============================================================================== control side
    /** Free running: cycles per second. */
    void setFreeRate (float cyclesPerSecond) noexcept;
    /** Tempo locked: beats per second and the note value (0..15) whose cycles per beat apply. */
    void setSyncedRate (float beatsPerSecond, int noteIndex) noexcept;
    /** Depth (0..1) the ramp moves to over 10 ms; the same target again keeps a running ramp. */
    void setDepthTarget (float target) noexcept;

    /** The free rate law of the Speed knob: 0.5 Hz at the bottom (0), 15 Hz at the top (1),
        steep at the top so the slow half of the knob stays fine-grained. */
    static float freeRate (float normalisedSpeed) noexcept;

    /** Multiplier of note value `index` (cycles per beat), 0 outside 0..15. */
    static double syncNoteMultiplier (int index) noexcept;

    //============================================================================== audio side
    /** Next value of the depth ramp (once per sample). */
    float nextDepth() noexcept;
    /** Next oscillator output (0..1); the phase advances before the read. */
    float tick() noexcept;
    /** The pedals' modulation signal for n samples, per sample in this order: the next
        depth d, the next output l, then centred: l d + (1 - d) / 2 (swings around 0.5 by
        d / 2), otherwise l d (0 .. d); single precision, stored as double. The last output
        is kept in `lastValue`. */
    void fillModulation (double* out, std::size_t n, bool centred) noexcept;

    /** Phase back to the start of a cycle (its minimum). Ramp, rate and note stay. */
    void resetPhase() noexcept { phase = 0.0; }

    /** The state a pedal has right after preparation: phase at the start of a cycle and
        the depth ramping up from 0 to the current target over the ramp length, so that
        processing after a reset never depends on what ran before it. Rate and note stay. */
    void reset() noexcept
    {
        phase = 0.0;
        depthCurrent = 0.0f;
        depthTarget = 0.0f;
        depthRemaining = 0;
    }

    //============================================================================== read-outs
    double getSampleRate() const noexcept { return sampleRate; }
    int getRampLength() const noexcept { return depthLength; }
    float getRate() const noexcept;
    bool isSynced() const noexcept;
    double getMultiplier() const noexcept;
    double getPhase() const noexcept { return phase; }
    float getDepthTarget() const noexcept { return depthTargetShared.load (std::memory_order_relaxed); }
    const std::array<float, tableSize>& getTable() const noexcept { return table; }

    /** Last output of tick, stored by the pedal for its editor's rate light. */
    std::atomic<float> lastValue { 0.0f };

private:
    static std::uint64_t packRate (float rate, bool synced, int noteIndex) noexcept;

    // Depth ramp (audio side).
    float depthCurrent = 0.0f;
    float depthTarget = 0.0f;
    std::int32_t depthRemaining = 0;
    float depthStep = 0.0f;
    std::int32_t depthLength = 0;

    double phase = 0.0;
    double sampleRate = 44100.0;

    // Control side: rate bits, sync flag and note index in one word; the depth target.
    std::atomic<std::uint64_t> rateWord { 0 };
    std::atomic<float> depthTargetShared { 0.0f };

    std::array<float, tableSize> table {};
};
} // namespace QN
