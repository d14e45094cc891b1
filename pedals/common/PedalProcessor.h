#pragma once

#include "dsp/SmoothedValue.h"
#include "pedals/common/AudioThreadReactions.h"
#include "pedals/common/PedalBase.h"
#include "pedals/common/PedalParameterRow.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "QNModules/core/PresetManager.h"
 #include "pedals/common/single/OwnOversampling.h"
#endif

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <mutex>

/** The frame every pedal processor is built on.

    Construction: the Power switch first, then the pedal's own rows, each with a
    reaction that is installed and run at once (at that moment the sample rate
    is 0, so ramps have length 0 and values jump to their targets).

    Audio: a double-precision working copy of the float block and a dry copy,
    the pedal's own DSP on the working copy, a 10 ms crossfade between dry and
    processed driven by Power as the last stage, and conversion back to float.
    All temporary blocks come from the calling thread's scratch arena.

    Rate change: `buildDsp` builds the rate-dependent objects anew, then every
    reaction runs again in parameter order so that the new objects receive the
    current settings.

    A pedal derives from this class, adds its rows in its constructor and
    implements `buildDsp`, `resetDsp`, `processMono` and `processStereo`. */
class PedalProcessor : public PedalBaseProcessor
{
public:
    ~PedalProcessor() override;

    //============================================================================== slots
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    void sampleRateChanged() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    int computeLatency() override;
    int getTailLengthSamples() const override { return 0; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** The host chunk, or else the pedal's older short state (for pedals with a type number). */
    bool readState (juce::MemoryInputStream& stream) override;

    /** The pedal's type number 1 to 8 (pedal chain, older state layout); 0 for none. */
    virtual int getPedalType() const noexcept { return 0; }

    /** True once the rate-dependent DSP objects exist (after the first rate change). */
    bool isDspReady() const noexcept { return dspReady.load (std::memory_order_acquire); }

    /** Power as the audio frame sees it: 1 processed, 0 dry (a target, not the ramp). */
    bool isPowerOn() const noexcept { return powerOn.load (std::memory_order_relaxed); }

#if QN_PEDAL_SINGLE_PLUGIN
    /** The own oversampler is rebuilt for the new output channel count. */
    void channelsChanged() override;
    /** Bypass: a mono input reaches both outputs, delayed like the processed signal. */
    void processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** The own oversampling of the fuzz, overdrive and optical compressor plug-ins; null
        in the other pedals. */
    OwnOversampling* getOwnOversampling() const noexcept { return ownOversampling.get(); }
    /** The plug-in's embedded preset manager (the chunk part after the parameter list), for
        the editor's preset box and toolbar; null while the pedal is still being built. */
    QN::PresetManager* getPresetManager() const noexcept;
#endif

    /** Length of the Power crossfade. */
    static constexpr double powerFadeMs = 10.0;

protected:
    PedalProcessor();

    /** Creates the parameter of `entry`, installs `reaction`, runs it once, sets the
        help text and adds the parameter (host index order = call order). */
    QN::Parameter* addPedalParameter (const PedalParameterRow& entry, PedalReaction reaction);
    void addPedalParameters (std::initializer_list<PedalParameterWithReaction> rows);

    /** Ramp length in samples for `ms` at the current sample rate (0 before one is known). */
    std::uint64_t rampSamples (double ms) const;

    /** The host sample rate the DSP objects were last built for (0 before the first rate
        change). Reactions read this one, not getSampleRate(): they run on the message and
        automation threads, while the host stores a new rate on its own thread. */
    double dspSampleRate() const noexcept { return builtSampleRate.load (std::memory_order_relaxed); }

    /** Runs every parameter's reaction once, in list order. */
    void rerunReactions();

    /** Takes `dspLock` (given deferred) for the reaction of `parameter`. On the host's
        audio thread (automation applied inside its process call) it only tries: when a
        rate change holds the lock, the reaction runs again on the message thread and
        false is returned, so the caller leaves the reaction at once. */
    bool lockDspFor (std::unique_lock<std::mutex>& lock, QN::Parameter* parameter);

    /** True on the thread that runs the audio blocks (and is not the message thread). */
    bool isAudioThread() const noexcept { return audioThreadReactions.isAudioThread(); }

    /** Runs the reaction of `parameter` again on the message thread (from any thread). */
    void rerunOnMessageThread (QN::Parameter* parameter) noexcept;

    /** The change kind of what a Sync switch's reaction does to the time knobs. A swap
        handed over from host automation carries the host's edit on (not sent back to the
        host: a report from our message thread would reach the host as a new edit some time
        later, and could land after a state the host restores in between); otherwise a
        restore, which the host hears of at once. */
    int syncSwapChangeKind() const noexcept
    {
        return audioThreadReactions.isRerunningHandedOver() ? QN::Parameter::hostEdit : QN::Parameter::restore;
    }

    //============================================================================== what a pedal implements
    /** Builds the rate-dependent DSP objects for `sampleRate` and replaces the old
        ones. Runs with `dspLock` held, while processing is suspended. */
    virtual void buildDsp (double sampleRate) = 0;
    /** Brings the DSP state to rest: snap every ramp, clear every filter memory.
        Objects that do not exist yet are left alone. Runs with `dspLock` held. */
    virtual void resetDsp() = 0;
    /** The pedal's DSP on one working channel, in place. */
    virtual void processMono (double* x, std::size_t n) = 0;
    /** The pedal's DSP on two working channels, in place. */
    virtual void processStereo (double* const* channels, std::size_t n) = 0;
    /** The stages after the ones in processMono / processStereo that stay at the base rate
        when the plug-in oversamples the pedal (run right after them otherwise). */
    virtual void processMonoBaseRate (double*, std::size_t) {}
    virtual void processStereoBaseRate (double* const*, std::size_t) {}
#if QN_PEDAL_SINGLE_PLUGIN
    /** Plug-in build of the fuzz, overdrive and optical compressor: adds "ovsp" as the last
        parameter and builds the first oversampler; processMono / processStereo then run at
        the raised rate, for which buildDsp is given the raised rate. */
    void enableOwnOversampling (int defaultExponent, bool automatable);
#endif
    /** Called at the start of every sub-block before any DSP (the tempo pedals
        refresh their tempo here). */
    virtual void beginSubBlock() {}

    /** Held by the thread that replaces the DSP objects and by every reaction
        that reaches into them, so a reaction running on the message or the
        automation thread never meets an object that a rate change is
        destroying. Never waited for on the audio thread: reactions take it
        through lockDspFor. */
    std::mutex dspLock;

    /** Power: the gain of the crossfade output stage (1 processed, 0 dry). */
    SmoothedValue powerValue { 1.0 };

private:
    /** One input bus "Input" and one output bus "Output", both stereo by default. */
    static BusesProperties pedalBuses();
    void powerChanged (QN::Parameter* parameter);
    bool firstInputBusIsMono() const noexcept;

    /** The rate the rate-dependent DSP runs at: the sample rate times the own factor. */
    double raisedSampleRate() const;
    void runPedalMono (double* x, std::size_t n);
    void runPedalStereo (double* const* channels, std::size_t n);

#if QN_PEDAL_SINGLE_PLUGIN
    std::unique_ptr<OwnOversampling> ownOversampling;
#endif
    std::atomic<bool> dspReady { false };
    std::atomic<double> builtSampleRate { 0.0 };
    std::atomic<bool> powerOn { true };
    /** Reactions handed from the audio thread to the message thread, by parameter index. */
    AudioThreadReactions audioThreadReactions { [this] (int index) { rerunReaction (index); }, getExclusion() };
    void rerunReaction (int index);
    void runHandedOverWork() override { audioThreadReactions.runPending(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalProcessor)
};
