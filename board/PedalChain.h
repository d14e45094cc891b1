#pragma once

#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/Parameter.h"
#include "QNModules/core/PresetManager.h"
#include "QNModules/core/Serializable.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

/** The user's pedals in signal order, between the board's up- and down-sampler.

    The list is guarded by a spin lock. The audio thread, and the fan-outs of
    sample rate, channel count, reset and tempo, only try it: when it is taken
    the pedals are left alone for that block or that call. List edits (message
    thread) and the state reader and writer (any host thread) take it, spinning
    20 times and then yielding.

    Every holder but the audio thread first takes the board's exclusion (see
    QN::BaseAudioProcessor), so list edits, state and fan-outs never overlap one
    another or a rebuild of the board.

    A fan-out that finds the lock taken is not lost: it leaves a pending mark,
    and whoever releases the lock next applies it. A thread that may wait does
    so at once; the audio thread applies a new tempo itself (a store per pedal)
    and hands a rate, layout or reset to the message thread, which applies it
    within one message cycle. The audio thread never skips the pedals because a
    setting is pending, only while another thread holds the lock.

    Every change of the list ends with one change message; edits by the user
    (and knob turns on a pedal) mark the board's current preset edited. */
class PedalChain : public QN::PresetSerializable,
                   public QN::ChunkSerializable,
                   public juce::ChangeBroadcaster,
                   public QN::Parameter::Listener
{
public:
    using PedalPtr = std::shared_ptr<QN::BaseAudioProcessor>;

    /** Longest chain a state or preset may build, and the longest the editor may
        add to: far beyond any real board, small enough that a hostile state cannot
        make the audio thread run thousands of pedals. */
    static constexpr int maxPedals = 32;
    static constexpr int numPedalTypes = 8;

    explicit PedalChain (QN::PresetManager* presetManager);
    ~PedalChain() override;

    /** The owning processor's exclusion, taken before the chain's lock by every holder but
        the audio thread. A chain without one (a test's) takes only its lock. */
    void useExclusion (std::recursive_mutex& exclusion) noexcept { ownerExclusion = &exclusion; }

    /** A new pedal of type 1 to 8; empty for any other number. */
    static PedalPtr createPedal (int type);
    /** The type number of a pedal's class, 0 for none of the eight. */
    static int getPedalType (const QN::BaseAudioProcessor* pedal);

    /** Makes a pedal ready to join, in this order: chain as parameter listener,
        sample rate and its preparation, bus layout and its preparation, reset,
        tempo. The caller holds the lock when the pedal goes into the list. */
    void preparePedal (QN::BaseAudioProcessor& pedal);

    //============================================================================== list edits (message thread)
    /** False (and nothing changes) when the pedal is null or the chain is full. */
    bool addPedal (PedalPtr pedal);
    void removePedal (const PedalPtr& pedal);
    /** Exchanges the list with the given one (the caller then holds the previous pedals).
        Refused (false, nothing changes) when the list holds a pedal twice, and when
        `onlyIf` is given and the chain no longer holds exactly those pedals in that order
        (a host restored another chain meanwhile). */
    bool setPedals (juce::Array<PedalPtr>& newPedals, const juce::Array<PedalPtr>* onlyIf = nullptr);
    void clear();

    //============================================================================== fan-outs (never wait)
    void setSampleRate (double newSampleRate);
    void setNumChannels (int numChannels);
    void setBpm (double newBpm);
    void reset();

    /** Audio thread: the host's tempo, stored and marked without any lock; the tempo pedals
        take it the next time the audio thread holds the lock. */
    void setBpmFromAudioThread (double newBpm) noexcept;

    /** Audio thread: every pedal in order, when the lock is free. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Audio thread: one try of the lock; a pending tempo is applied. True when taken
        (then call unlockFromAudio). */
    bool tryLockForAudio() noexcept;
    /** Audio thread: releases, handing a pending rate, layout or reset to the message thread. */
    void unlockFromAudio() noexcept;

    /** The pedals, copied under the lock (a host may restore the chain on another thread). */
    juce::Array<PedalPtr> getPedalsSnapshot();

    //============================================================================== state
    std::unique_ptr<juce::XmlElement> getChunk() override;
    void setChunk (const juce::XmlElement& root) override;
    std::unique_ptr<juce::XmlElement> getPreset() override { return getChunk(); }
    void setPreset (const juce::XmlElement& root) override { setChunk (root); }

    //============================================================================== QN::Parameter::Listener
    void parameterValueChanged (QN::Parameter* parameter, int changeKind) override;

    double getSampleRate() const noexcept { return sampleRate.load(); }
    double getBpm() const noexcept { return bpm.load(); }
    juce::AudioProcessor::BusesLayout getLayout() const;

    //============================================================================== members
    /** Read without the lock only on the message thread (the editor), which is where every
        edit outside the state reader happens. */
    juce::Array<PedalPtr> pedals;
    juce::SpinLock lock;
    QN::PresetManager* presetManager;

private:
    enum Pending
    {
        pendingRate = 1,
        pendingLayout = 2,
        pendingReset = 4,
        pendingBpm = 8
    };

    /** Takes the owner's exclusion, then the lock: one try, 20 more, then a yield between
        tries (the same as juce::SpinLock::enter, written here so every step is visible to
        the thread sanitizer). */
    void enterLock() noexcept;
    void spinEnter() noexcept;
    /** Applies whatever a fan-out could not, then releases (the lock, then the
        exclusion); repeats when a fan-out left a mark while the lock was being released. */
    void exitLock();
    /** With the lock held: the settings marked pending, to every pedal. */
    void applyPending (int flags);
    /** Marks, then tries; the fan-out's own work runs through applyPending. */
    void fanOut (int flag);

    /** The marks the audio thread may not apply itself. */
    static constexpr int heavySettings = pendingRate | pendingLayout | pendingReset;
    void applyPendingTempo() noexcept;
    /** With the lock held: the stored tempo to every tempo pedal (a store each; no lock,
        no allocation, so the audio thread may do it). */
    void pushTempo() noexcept;

    /** Applies, on the message thread, what the audio thread found pending. */
    struct HandOver : juce::AsyncUpdater
    {
        explicit HandOver (PedalChain& c) : chain (c) {}
        ~HandOver() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        PedalChain& chain;
    };

    void closeEditor (QN::BaseAudioProcessor& pedal);
    void detach (QN::BaseAudioProcessor& pedal);
    void markEdited();

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> bpm { 120.0 };
    juce::AudioProcessor::BusesLayout layout;
    mutable std::mutex layoutLock; // the layout is several objects: never read half-written
    std::atomic<int> pending { 0 };
    std::recursive_mutex* ownerExclusion = nullptr;
    HandOver handOver { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalChain)
};
