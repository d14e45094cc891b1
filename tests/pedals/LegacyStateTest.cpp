// The older short pedal state and ".pst" presets of all eight pedals, from bytes written
// by hand: values land on the right knobs, as restores; anything that is not exactly a
// state of the pedal changes nothing.
#include "support/PedalTestSupport.h"

#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ04/Qz04AudioProcessor.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"
#include "pedals/QZ06/Qz06AudioProcessor.h"
#include "pedals/QZ07/Qz07AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"
#include "pedals/common/legacy/LegacyPedalState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace PedalTest;

namespace
{
/** One pedal: type, exact length, tag, and the float values at 36, 40, ... with the
    plain values they must give (by display name). */
struct LegacyCase
{
    // Types run from 1 to 8 in table order, so cases()[2] is type 3 and cases()[7] is type 8.
    // Tests that pick a case by index also pass its type as a literal, so reordering the table
    // would pair bytes with the wrong number.
    int type;
    // Builds a new processor on every call, so each check can start from default values.
    std::function<std::unique_ptr<PedalProcessor>()> create;
    // Must be at least 36 + 4 * stored.size(), because makeBlob writes the floats without a bounds
    // check. Type 4 is exactly full (36 + 12 = 48); type 1 has four spare bytes after its last
    // float (48 of 52).
    std::size_t length;
    const char* tag;
    // In byte order, which need not be the order of `expected`: type 8 keeps its Sync value last,
    // at offset 60, although it decides how the two times before it are read.
    std::vector<float> stored;
    // A stored value without an entry here goes unchecked, like the fifth value of type 7.
    std::vector<std::pair<const char*, float>> expected;
};

// Gives the eight processor classes one common signature, so that a single table can hold them.
template <typename P>
std::function<std::unique_ptr<PedalProcessor>()> factory()
{
    return [] { return std::unique_ptr<PedalProcessor> (new P()); };
}

// The table is built on the first call and lives until the program ends, so references into it
// stay valid for a whole test.
const std::vector<LegacyCase>& cases()
{
    // Switches turn on at one half: 0.49 gives Power 0 (type 6) and 0.5 gives 1 (types 5 and 7).
    // Knobs are scaled by ten, so 0.64 gives Speed 6.4, and a value beyond the range is held at
    // its end: 1.5 gives Threshold 10, not 15.
    static const std::vector<LegacyCase> table {
        { 1, factory<Qz01AudioProcessor>(), 52, "10ZQ", { 0.7f, 0.3f, 0.9f },
          { { "Power", 1.0f }, { "Volume", 3.0f }, { "Fuzz", 9.0f } } },
        { 2, factory<Qz02AudioProcessor>(), 56, "20ZQ", { 0.2f, 0.7f, 0.5f, 0.9f },
          { { "Power", 0.0f }, { "Level", 7.0f }, { "Tone", 5.0f }, { "Gain", 9.0f } } },
        { 3, factory<Qz03AudioProcessor>(), 56, "30YQ", { 1.0f, 0.2f, 0.64f, 0.1f, 0.0f },
          { { "Power", 1.0f }, { "Mode", 0.0f }, { "Speed", 6.4f }, { "Depth", 1.0f }, { "Sync", 0.0f } } },
        { 4, factory<Qz04AudioProcessor>(), 48, "40ZQ", { 0.0f, 0.45f, 1.5f },
          { { "Power", 0.0f }, { "Output", 4.5f }, { "Threshold", 10.0f } } },
        { 5, factory<Qz05AudioProcessor>(), 48, "50ZQ", { 0.5f, 0.25f, 0.75f },
          { { "Power", 1.0f }, { "Lo Contour", 2.5f }, { "Process", 7.5f } } },
        { 6, factory<Qz06AudioProcessor>(), 52, "60ZQ", { 0.49f, 0.8f, 0.3f, 0.0f },
          { { "Power", 0.0f }, { "Speed", 8.0f }, { "Intensity", 3.0f }, { "Sync", 0.0f } } },
        { 7, factory<Qz07AudioProcessor>(), 56, "70ZQ", { 0.5f, 0.9f, 0.6f, 0.05f, 0.0f },
          { { "Power", 1.0f }, { "Mode", 1.0f }, { "Speed", 6.0f }, { "Depth", 0.5f } } },
        // Sync on: the times are positions of the note-value range (0 .. 14).
        { 8, factory<Qz08AudioProcessor>(), 64, "80ZQ", { 1.0f, 0.0f, 0.5f, 1.0f, 0.2f, 0.4f, 0.9f },
          { { "Power", 1.0f }, { "Mode", 0.0f }, { "Sync", 1.0f }, { "Time 1", 7.0f }, { "Time 2", 14.0f },
            { "Repeat", 2.0f }, { "Mix", 4.0f } } },
    };
    return table;
}

std::vector<unsigned char> makeBlob (const LegacyCase& c)
{
    // Bytes 4 to 35 and any tail after the last float keep this filler, so a successful read shows
    // that they need not be zero.
    std::vector<unsigned char> blob (c.length, 0xAB); // unread bytes hold anything
    // Takes the four characters without the string's terminator, since byte 4 already belongs to
    // the unread part.
    std::memcpy (blob.data(), c.tag, 4);
    for (std::size_t k = 0; k < c.stored.size(); ++k)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &c.stored[k], 4);
        // Shifting picks the bytes by value, so the result is the same on any host byte order. For
        // 0.5f the bits are 0x3F000000, stored as 00 00 00 3F.
        for (int b = 0; b < 4; ++b)
            blob[36 + 4 * k + (std::size_t) b] = (unsigned char) (bits >> (8 * b)); // little-endian
    }
    return blob;
}

// A snapshot in list order, compared exactly before and after a refused read; even a tiny change
// to one knob makes the two differ.
std::vector<float> plainValues (PedalProcessor& pedal)
{
    std::vector<float> v;
    for (int i = 0; i < pedal.parameterList.size(); ++i)
        v.push_back (pedal.parameterList.getParameter (i)->getPlainValue());
    return v;
}

/** Records the change kinds that reach the parameters' reactions' listeners. */
struct KindRecorder : QN::Parameter::Listener
{
    void parameterValueChanged (QN::Parameter*, int kind) override { kinds.push_back (kind); }
    // One recorder listens to all parameters of a pedal, so this mixes their changes in order of
    // arrival.
    std::vector<int> kinds;
};

// Pass withPower as false for preset files, which leave Power as it was; a pedal state does carry
// it.
void expectValues (PedalProcessor& pedal, const LegacyCase& c, bool withPower)
{
    for (const auto& [name, value] : c.expected)
    {
        if (! withPower && std::strcmp (name, "Power") == 0)
            continue;
        // The lookup result is dereferenced directly, so each name in the table must match a
        // parameter's display name. The tolerance covers float scaling such as 0.64f times ten.
        EXPECT_NEAR (pedal.parameterList.findParameterByName (name)->getPlainValue(), value, 1e-4)
            << "type " << c.type << " " << name;
    }
}
} // namespace

TEST (LegacyState, EveryPedalRestoresItsKnobsFromHandWrittenBytes)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.type);
        auto pedal = c.create();
        const auto blob = makeBlob (c);
        // ASSERT rather than EXPECT: comparing knobs after a refused read would only add
        // misleading failures.
        ASSERT_TRUE (QN::LegacyPedalState::read (pedal->parameterList, c.type, blob.data(), blob.size()));
        expectValues (*pedal, c, true);

        // The second tag of the pair is accepted too.
        auto other = c.create();
        auto second = blob;
        std::swap (second[1], second[2]); // "10ZQ" -> "1Z0Q": not a tag ...
        EXPECT_FALSE (QN::LegacyPedalState::read (other->parameterList, c.type, second.data(), second.size()));
        second = blob;
        // Flips the third character, so type 3 goes the other way, from "30YQ" to "30ZQ". The same
        // pedal has just refused a tag, which must not stop it from accepting this one.
        second[2] = (unsigned char) (c.tag[2] == 'Z' ? 'Y' : 'Z'); // ... "10YQ" is
        EXPECT_TRUE (QN::LegacyPedalState::read (other->parameterList, c.type, second.data(), second.size()));
    }
}

TEST (LegacyState, AnythingButAnExactStateChangesNothing)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.type);
        const auto blob = makeBlob (c);
        std::vector<std::vector<unsigned char>> bad;
        bad.emplace_back (blob.begin(), blob.end() - 1);           // one byte short
        bad.push_back (blob);
        bad.back().push_back (0);                                   // one byte long
        bad.push_back (blob);
        bad.back()[3] = 0;                                          // three characters remain
        bad.push_back (blob);
        bad.back()[0] = 'X';                                        // another tag
        bad.push_back (blob);
        const float nan = std::nanf ("");
        // Offset 40 is the second stored value. A reader that applied values as it went would
        // already have set the first one, so the whole state has to be checked before anything is
        // applied.
        std::memcpy (bad.back().data() + 40, &nan, 4);              // a value that is no number
        for (std::size_t k = 0; k < bad.size(); ++k)
        {
            // A new pedal for each bad input, so that one wrongly applied state cannot hide or
            // cause a later failure.
            auto pedal = c.create();
            const auto before = plainValues (*pedal);
            EXPECT_FALSE (QN::LegacyPedalState::read (pedal->parameterList, c.type, bad[k].data(), bad[k].size())) << k;
            EXPECT_EQ (plainValues (*pedal), before) << k;
        }
        // Another pedal's state is not this one's.
        auto pedal = c.create();
        // Steps to the next type and wraps 8 to 1. Types 2 and 3 are both 56 bytes long, and 4 and
        // 5 both 48, so there the length fits and the tag alone must tell them apart.
        EXPECT_FALSE (QN::LegacyPedalState::read (pedal->parameterList, c.type % 8 + 1, blob.data(), blob.size()));
    }
}

TEST (LegacyState, TempoPedalsTakeItThroughTheHostState)
{
    // setStateInformation: the XML chunk reader declines, the older state is applied.
    for (const auto& c : cases())
    {
        // Types 1, 2, 4 and 5 are left out here; their states are tested through the direct read
        // above.
        if (c.type != 3 && c.type != 6 && c.type != 7 && c.type != 8)
            continue;
        SCOPED_TRACE (c.type);
        auto pedal = c.create();
        const auto blob = makeBlob (c);
        pedal->setStateInformation (blob.data(), (int) blob.size());
        expectValues (*pedal, c, true);

        auto untouched = c.create();
        const auto before = plainValues (*untouched);
        // Same buffer with the size given one byte short, so the refusal has to come from the
        // length.
        untouched->setStateInformation (blob.data(), (int) blob.size() - 1);
        EXPECT_EQ (plainValues (*untouched), before);
    }
}

TEST (LegacyState, ValuesAreRestoresAndTimesFollowSync)
{
    // Delay with Sync on: Time 1 and 2 are read after Sync, so 0.5 is the middle of the
    // note range (index 7), not of the free range. Every change arrives as a restore,
    // the Sync swap's own position changes included.
    const auto& c = cases()[7];
    auto pedal = c.create();
    KindRecorder recorder;
    // Listeners go on before the read, otherwise the changes it makes would be missed.
    for (int i = 0; i < pedal->parameterList.size(); ++i)
        pedal->parameterList.getParameter (i)->addListener (&recorder);
    const auto blob = makeBlob (c);
    ASSERT_TRUE (QN::LegacyPedalState::read (pedal->parameterList, 8, blob.data(), blob.size()));
    expectValues (*pedal, c, true);
    // Runs the message loop for 50 ms, so that changes posted to the message thread arrive before
    // the list is examined.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Without this, the loop below would pass with nothing recorded.
    ASSERT_FALSE (recorder.kinds.empty());
    for (int kind : recorder.kinds)
        EXPECT_EQ (kind, QN::Parameter::restore);
    // The recorder is declared after the pedal and so is destroyed first; the parameters must not
    // keep pointers to it.
    for (int i = 0; i < pedal->parameterList.size(); ++i)
        pedal->parameterList.getParameter (i)->removeListener (&recorder);
}

//==============================================================================
class LegacyPresetFileTest : public ::testing::Test
{
protected:
    // Supplies a unique temporary path, which the fixture uses for a directory instead of a file.
    juce::TemporaryFile folder;
    juce::File dir;

    void SetUp() override
    {
        dir = folder.getFile();
        ASSERT_TRUE (dir.createDirectory());
    }
    // Recursive because the directory holds the presets written by the test, and a plain delete
    // does not remove a directory with contents.
    void TearDown() override { dir.deleteRecursively(); }

    // Replaces an existing file of the same name, so a test can rewrite a preset.
    juce::File write (const juce::String& name, const std::vector<unsigned char>& bytes)
    {
        auto f = dir.getChildFile (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }
};

TEST_F (LegacyPresetFileTest, ImportsEveryPedalButPower)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.type);
        auto pedal = c.create();
        // Power starts at 1 so that a load which touched it would show: types 2, 4 and 6 store a
        // Power below one half and would turn it off.
        pedal->parameterList.findParameterByName ("Power")->setPlainValue (1.0f, QN::Parameter::restore);
        const auto file = write ("Preset " + juce::String (c.type) + ".pst", makeBlob (c));
        EXPECT_TRUE (QN::LegacyPresetFile::isValid (c.type, file, "qzp"));
        juce::String error;
        ASSERT_TRUE (QN::LegacyPresetFile::load (pedal->parameterList, c.type, file, error)) << error;
        expectValues (*pedal, c, false);
        EXPECT_EQ (pedal->parameterList.findParameterByName ("Power")->getPlainValue(), 1.0f);
    }
}

TEST_F (LegacyPresetFileTest, BadFilesChangeNothingAndSayWhy)
{
    const auto& c = cases()[2];
    auto blob = makeBlob (c);
    auto shortBlob = blob;
    shortBlob.pop_back();
    auto wrongTag = blob;
    wrongTag[0] = 'Q';
    for (const auto& [name, bytes] : { std::pair { juce::String ("short.pst"), shortBlob },
                                       std::pair { juce::String ("tag.pst"), wrongTag } })
    {
        auto pedal = c.create();
        const auto before = plainValues (*pedal);
        const auto file = write (name, bytes);
        EXPECT_FALSE (QN::LegacyPresetFile::isValid (3, file, "qzp"));
        juce::String error;
        EXPECT_FALSE (QN::LegacyPresetFile::load (pedal->parameterList, 3, file, error));
        // The wording of the message is left open; it just has to be there for the user.
        EXPECT_TRUE (error.isNotEmpty());
        EXPECT_EQ (plainValues (*pedal), before);
    }
    juce::String error;
    auto pedal = c.create();
    // This name is not written by the test, so the failure comes from opening the file, not from
    // its contents.
    EXPECT_FALSE (QN::LegacyPresetFile::load (pedal->parameterList, 3, dir.getChildFile ("missing.pst"), error));
    EXPECT_TRUE (error.isNotEmpty());
}

TEST_F (LegacyPresetFileTest, ExtensionIsCaseSensitiveAndASiblingPresetWins)
{
    const auto& c = cases()[2];
    // The bytes are a correct type 3 state, which leaves the upper-case extension as the reason
    // for refusal.
    const auto upper = write ("Loud.PST", makeBlob (c));
    EXPECT_FALSE (QN::LegacyPresetFile::hasLegacyExtension (upper));
    EXPECT_FALSE (QN::LegacyPresetFile::isValid (3, upper, "qzp"));

    const auto legacy = write ("Warm.pst", makeBlob (c));
    EXPECT_TRUE (QN::LegacyPresetFile::isValid (3, legacy, "qzp"));
    // The same base name beside the older file. Its three bytes are no usable preset, so the mere
    // presence of the sibling is enough to rule the older one out.
    write ("Warm.qzp", { '<', '/', '>' });
    EXPECT_FALSE (QN::LegacyPresetFile::isValid (3, legacy, "qzp"));
}
