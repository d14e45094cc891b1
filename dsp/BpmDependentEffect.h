#pragma once
// The tempo that the tempo-synchronised pedals lock their time controls to.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace QN
{
/** Mix-in of the tempo-synchronised pedals. A pedal calls `updateTempo` at the start of
    every sub-block while its Sync switch is on; a changed tempo is stored in `currentBpm`
    and announced through `bpmChanged`.

    Where the tempo comes from is decided once, at construction: under the standalone
    application wrapper the pedal follows `pushedBpm` (the board's tempo label writes it
    through the pedal chain); in every plug-in build it follows its play head. A pedal
    created inside the board has no reliable wrapper type of its own, so the process-wide
    wrapper type decides.
*/
class BpmDependentEffect
{
public:
    /** Lowest and highest tempo a pedal accepts; anything outside is clamped, and a tempo
        that is not a positive finite number is ignored, so no host can freeze the delay
        or push the oscillator out of its table. */
    static constexpr double minimumBpm = 1.0;
    static constexpr double maximumBpm = 999.0;

    virtual ~BpmDependentEffect() = default;

    /** Called on the audio thread right after `currentBpm` changed. */
    virtual void bpmChanged (double newBpm) = 0;

    /** Audio thread: applies a pushed tempo (standalone) or the play head's tempo when it
        differs from the current one. */
    void updateTempo();

    /** The board's pedal chain sets the tempo it shows (under the chain lock). */
    void setPushedBpm (double bpm) noexcept { pushedBpm.store (bpm, std::memory_order_relaxed); }

    /** A tempo as the pedal will use it, or a value <= 0 when it must be ignored. */
    static double sanitiseBpm (double bpm) noexcept;

    /** True when the plug-in client runs as the standalone application. */
    static bool isStandaloneWrapper() noexcept;

    /** Written only by updateTempo on the audio thread; the time reactions also read it on
        the thread that changes a parameter. */
    std::atomic<double> currentBpm { 120.0 };
    std::atomic<double> pushedBpm { 120.0 };
    const bool usesPushedBpm;

protected:
    /** The tempo source is chosen from the process's wrapper type. */
    explicit BpmDependentEffect (juce::AudioProcessor& owner);
    /** Explicit choice of the tempo source (the board's own tests and tools). */
    BpmDependentEffect (juce::AudioProcessor& owner, bool followPushedTempo);

private:
    void applyTempo (double bpm);

    juce::AudioProcessor& owner;
};
} // namespace QN
