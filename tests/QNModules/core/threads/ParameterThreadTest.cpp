// Parameters used from several threads at once, as hosts do: a knob's range and texts
// swapped on one thread while others ask for its text; listeners that come and go and
// state restores on host threads while JUCE's message thread (this program's main
// thread) delivers the notices; a parameter destroyed on a host thread while its notice
// is queued; a processor with a preset manager built and destroyed on a host thread. Built
// with ThreadSanitizer: any data race (a virtual call on an object still being built
// included) or use of freed memory fails.
#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/PresetManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using QN::Parameter;

namespace
{
void waitFor (const std::atomic<bool>& flag)
{
    while (! flag.load())
        std::this_thread::yield();
}

/** Runs `hostWork` on a thread of its own while this (the message) thread delivers. */
template <typename Work>
void whileTheMessageThreadRuns (Work&& hostWork)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        hostWork();
        done.store (true);
    });
    while (! done.load())
        QN::Test::pumpMessages (1);
    host.join();
    QN::Test::pumpMessages (20);
}

/** The two shapes of a tempo knob: free 0 .. 10, or eight named notes. */
Parameter::Shape freeShape()
{
    Parameter::Shape s;
    s.range = { 0.0f, 10.0f, 0.1f, 1.0f };
    return s;
}

Parameter::Shape noteShape()
{
    static const juce::StringArray names { "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7" };
    Parameter::Shape s;
    s.range = { 0.0f, 7.0f, 1.0f, 1.0f };
    s.discrete = true;
    s.valueToText = [] (float v) { return names[(int) v]; };
    s.textToValue = [] (const juce::String& t) { return (float) juce::jmax (0, names.indexOf (t)); };
    return s;
}

/** Remembers on which threads it was called. */
struct ThreadRecorder : public Parameter::Listener
{
    void parameterValueChanged (Parameter*, int) override { note(); }
    void parameterStateChanged (Parameter*) override { note(); }
    void note()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        threads.push_back (juce::Thread::getCurrentThreadId());
    }
    bool onlyOn (juce::Thread::ThreadID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (auto t : threads)
            if (t != id)
                return false;
        return true;
    }
    std::mutex mutex;
    std::vector<juce::Thread::ThreadID> threads;
};

/** The smallest processor: two knobs and a switch. */
struct TinyProcessor : public QN::BaseAudioProcessor
{
    TinyProcessor()
        : QN::BaseAudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                   .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
        addParameter (power = new Parameter ("powr", "Power", true));
        addParameter (time = new Parameter ("time", "Time", "", { 0.0f, 10.0f, 0.1f, 1.0f }, 5.0f));
        addParameter (level = new Parameter ("levl", "Level", "", { 0.0f, 10.0f, 0.1f, 1.0f }, 5.0f));
    }
    void reset() override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void sampleRateChanged() override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    Parameter* power;
    Parameter* time;
    Parameter* level;
};

/** The host's side of a processor, as a VST3 host and JUCE's wrapper behave together: a
    report made inside the host's own state call is taken as part of the restore; any
    other report is the user moving a control, and the host sends that value back into the
    processor before its next block. */
struct EditingHost : public juce::AudioProcessorListener
{
    explicit EditingHost (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~EditingHost() override { processor.removeListener (this); }

    void setState (const juce::MemoryBlock& state)
    {
        inSetState = juce::Thread::getCurrentThreadId();
        processor.setStateInformation (state.getData(), (int) state.getSize());
        inSetState = nullptr;
    }

    /** What the host does before each block: the user's edits reach the processor. */
    void applyEdits()
    {
        std::vector<std::pair<int, float>> pending;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            pending.swap (edits);
        }
        for (auto [index, value] : pending)
            processor.getParameters()[index]->setValue (value);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (inSetState.load() == juce::Thread::getCurrentThreadId())
            return;
        const std::lock_guard<std::mutex> lock (mutex);
        edits.emplace_back (index, value);
        ++editsSeen;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::atomic<juce::Thread::ThreadID> inSetState { nullptr };
    std::mutex mutex;
    std::vector<std::pair<int, float>> edits;
    int editsSeen = 0;
};
} // namespace

TEST (ParameterThreads, AKnobsShapeIsSeenWholeWhileAnotherThreadSwapsIt)
{
    Parameter knob ("time", "Time", "", { 0.0f, 10.0f, 0.1f, 1.0f }, 10.0f);
    std::atomic<bool> started { false }, stop { false };
    std::atomic<int> mixed { 0 };

    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back ([&] {
            started.store (true);
            while (! stop.load())
            {
                // Fully up the knob reads "10.0" free and "n7" as notes; a free range with
                // the note texts would read a missing note, the number texts with the note
                // range "7".
                const auto text = knob.getText (1.0f, 100);
                if (text != "10.0" && text != "n7")
                    mixed.fetch_add (1);
                (void) knob.getValueForText (text);
                (void) knob.getPlainValue();
                (void) knob.getNumSteps();
                (void) knob.constrainNormalisedValue (0.37f);
            }
        });

    waitFor (started);
    for (int i = 0; i < 3000; ++i)
        knob.setShape (i % 2 == 0 ? noteShape() : freeShape());
    stop.store (true);
    for (auto& t : readers)
        t.join();

    EXPECT_EQ (mixed.load(), 0);
    EXPECT_EQ (knob.getText (1.0f, 100), "10.0");
}

TEST (ParameterThreads, ListenersHearOnlyOnTheMessageThreadWhileHostThreadsChangeAndJoin)
{
    const auto messageThread = juce::Thread::getCurrentThreadId();
    Parameter knob ("time", "Time", "", { 0.0f, 10.0f, 0.1f, 1.0f }, 5.0f);
    ThreadRecorder widget, passer;
    knob.addListener (&widget);

    std::atomic<bool> restoring { true };
    whileTheMessageThreadRuns ([&] {
        // Another host thread: a listener that joins and leaves over and over.
        std::thread joiner ([&] {
            while (restoring.load())
            {
                knob.addListener (&passer);
                std::this_thread::yield();
                knob.removeListener (&passer);
            }
        });
        for (int i = 0; i < 2000; ++i)
        {
            knob.setPlainValue ((float) (i % 100) * 0.1f, Parameter::restore);
            knob.setShape (i % 2 == 0 ? noteShape() : freeShape());
            knob.setDisabled (i % 3 == 0);
            if (i % 50 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        restoring.store (false);
        joiner.join();
    });

    EXPECT_FALSE (widget.threads.empty());
    EXPECT_TRUE (widget.onlyOn (messageThread));
    EXPECT_TRUE (passer.onlyOn (messageThread));
    knob.removeListener (&widget);
}

TEST (ParameterThreads, AParameterDestroyedOnAHostThreadWhileItsNoticeIsDeliveredIsNeverCalledAgain)
{
    ThreadRecorder widget;
    for (int round = 0; round < 200; ++round)
    {
        auto knob = std::make_unique<Parameter> ("time", "Time", "", juce::NormalisableRange<float> { 0.0f, 10.0f }, 5.0f);
        knob->addListener (&widget);
        whileTheMessageThreadRuns ([&] {
            for (int i = 0; i < 20; ++i)
            {
                knob->setPlainValue ((float) i * 0.5f, Parameter::restore);
                knob->setDisabled (i % 2 == 0);
                std::this_thread::yield();
            }
            knob->removeListener (&widget);
            knob.reset();
        });
    }
    SUCCEED();
}

TEST (ParameterThreads, EveryValueComesBackExactlyAfterARestoreRacingQueuedUpdates)
{
    // A host restores two states in turn on a thread of its own, with blocks between them,
    // while the message thread runs. Reports of restored values must reach it inside its
    // own call: one that comes later from the message thread looks like the user's edit,
    // and the host writes it back before the next block, over what it restored since.
    TinyProcessor processor;
    processor.power->setPlainValue (0.0f, Parameter::userEdit);
    processor.time->setPlainValue (2.5f, Parameter::userEdit);
    processor.level->setPlainValue (9.0f, Parameter::userEdit);
    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    processor.power->setPlainValue (1.0f, Parameter::userEdit);
    processor.time->setPlainValue (7.5f, Parameter::userEdit);
    processor.level->setPlainValue (1.0f, Parameter::userEdit);
    processor.getStateInformation (second);
    QN::Test::pumpMessages (20);

    struct Plain
    {
        float power, time, level;
    };
    const Plain expected[2] { { 0.0f, 2.5f, 9.0f }, { 1.0f, 7.5f, 1.0f } };

    EditingHost host (processor);
    int wrong = 0;
    whileTheMessageThreadRuns ([&] {
        for (int round = 0; round < 100; ++round)
        {
            const int which = round % 2;
            host.setState (which == 0 ? first : second);
            host.applyEdits(); // the next block
            const auto& e = expected[which];
            if (processor.power->getPlainValue() != e.power || processor.time->getPlainValue() != e.time
                || processor.level->getPlainValue() != e.level)
                ++wrong;
            // Meanwhile the message thread delivers what the restore queued.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    EXPECT_EQ (wrong, 0) << "rounds whose restored values were overwritten";
    EXPECT_EQ (host.editsSeen, 0) << "restored values reported outside the host's own call";
    EXPECT_EQ (processor.power->getPlainValue(), 1.0f);
    EXPECT_EQ (processor.time->getPlainValue(), 7.5f);
    EXPECT_EQ (processor.level->getPlainValue(), 1.0f);
}

namespace
{
/** A product's preset manager: its own validity test, and a part that takes a while to
    build (a real one reads folders), during which nothing may call in yet. */
class SlowPresetManager final : public QN::PresetManager
{
public:
    explicit SlowPresetManager (QN::ParameterList& list) : QN::PresetManager (list, "preset")
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        start();
    }
    ~SlowPresetManager() override { stop(); }

    bool isValidPresetFile (const juce::File& file) override
    {
        validityTests.fetch_add (1);
        return QN::PresetManager::isValidPresetFile (file);
    }
    void parameterValueChanged (Parameter* p, int kind) override
    {
        notices.fetch_add (1);
        QN::PresetManager::parameterValueChanged (p, kind);
    }

    std::atomic<int> validityTests { 0 }, notices { 0 };
};

struct ProcessorWithPresets : public TinyProcessor
{
    ProcessorWithPresets()
    {
        // A start value set while building, as the products do: its notice is queued at once.
        time->setPlainValue (3.0f, Parameter::restore);
        addChunkSerializable (&presets);
        addWorkspaceListener (&presets);
    }
    ~ProcessorWithPresets() override
    {
        removeWorkspaceListener (&presets);
        chunkSerializables.removeAllInstancesOf (&presets);
    }
    SlowPresetManager presets { parameterList };
};
} // namespace

TEST (ParameterThreads, APresetManagerBuiltOnAHostThreadIsCalledOnlyOnceComplete)
{
    // A plug-in is built and destroyed on a host thread while the message thread runs. The
    // first scan and the parameter notices begin once the preset manager is complete, and
    // end before it goes.
    QN::Test::ScopedFolderRoots roots;
    const auto factory = QN::getFactoryPresetsFolder();
    ASSERT_TRUE (factory.createDirectory());
    for (int i = 0; i < 3; ++i)
        factory.getChildFile ("p" + juce::String (i) + ".preset").replaceWithText ("<preset/>");

    int scanned = 0;
    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<ProcessorWithPresets> processor;
        whileTheMessageThreadRuns ([&] { processor = std::make_unique<ProcessorWithPresets>(); });
        ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! processor->presets.isScanning(); }));
        scanned += processor->presets.validityTests.load() > 0 ? 1 : 0;
        processor->level->setPlainValue ((float) round, Parameter::userEdit);
        whileTheMessageThreadRuns ([&] { processor.reset(); });
    }
    EXPECT_EQ (scanned, 10);
}

TEST (ParameterThreads, AHostEditingAndRestoringInTurnLeavesTheRestoredPresetUnedited)
{
    // A host edits a knob and restores its saved state (an unedited preset) over and over on
    // a thread of its own while the message thread delivers the edits' notices, each one
    // maybe only after the restore that follows it. Once everything queued has arrived the
    // preset is as restored; an edit made after the last restore marks it.
    QN::Test::ScopedFolderRoots roots;
    ProcessorWithPresets processor;
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! processor.presets.isScanning(); }));
    ASSERT_TRUE (QN::Test::deliverPostedMessages());
    ASSERT_FALSE (processor.presets.presetEdited[0].load());
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    whileTheMessageThreadRuns ([&] {
        for (int round = 0; round < 300; ++round)
        {
            processor.time->setValue (round % 2 == 0 ? 0.2f : 0.8f);
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
        }
    });
    ASSERT_TRUE (QN::Test::deliverPostedMessages());
    EXPECT_GT (processor.presets.notices.load(), 0);
    EXPECT_FALSE (processor.presets.presetEdited[0].load());

    std::thread host ([&] { processor.level->setValue (0.9f); });
    host.join();
    ASSERT_TRUE (QN::Test::deliverPostedMessages());
    EXPECT_TRUE (processor.presets.presetEdited[0].load());
}
