// The editor base: scaling from the "scale" preference, child re-layout or
// transform, drops, the host highlight and the animation frame.
#include "GuiTestSupport.h"
#include "QNModules/core/BasePluginEditor.h"
#include "QNModules/core/PresetManager.h"
#include "QNModules/gui/ParamSliders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace QN;
using namespace QN::GuiTest;

namespace
{
// An editor with a fixed 250 x 325 content area and three children, one for each way a child can
// follow the scale. The sizes expected in the tests below are worked out from the bounds set here,
// so changing any of them means recalculating those numbers.
class TestEditor : public BasePluginEditor
{
public:
    TestEditor (TestProcessor& p, bool scalable = true, juce::BorderSize<int> border = {}, PresetManager* presets = nullptr)
        : BasePluginEditor (p, presets), canScale (scalable), contentBorder (border)
    {
        // This property tells the two plain components apart: a child that carries it gets new
        // bounds on a rescale, one without it keeps its bounds and gets a transform instead.
        scalableChild.getProperties().set ("scalable", true);
        scalableChild.setBounds (10, 10, 33, 33);
        plainChild.setBounds (100, 50, 20, 20);
        knob = std::make_unique<ParamKnob> (p.gain, &strip);
        knob->setTopLeftPosition (53, 55);
        getViewport().addAndMakeVisible (scalableChild);
        getViewport().addAndMakeVisible (plainChild);
        getViewport().addAndMakeVisible (*knob);
    }
    // The knob was given the address of strip, so it has to go while strip still exists. Declaring
    // knob after strip ensures the same order.
    ~TestEditor() override { knob.reset(); }

    // Keeps each frame's elapsed seconds, so that a test can both count the frames and add up
    // their time.
    void updateFrame (double seconds) override { frames.push_back (seconds); }
    std::pair<int, int> getContentSize() override { return { 250, 325 }; }
    juce::BorderSize<int> getContentBorder() override { return contentBorder; }
    bool isScalable() override { return canScale; }
    using BasePluginEditor::rescale;

    // The base constructor runs before these members are set and cannot reach the overrides above.
    // The tests therefore call applyInitialScale() on the finished object.
    bool canScale;
    juce::BorderSize<int> contentBorder;
    juce::Component scalableChild, plainChild;
    // 129 / 3 = 43, the knob's width and height at 100 percent.
    ImageSprite strip { numberedStrip (129, 129, 151), 3, 151, false };
    std::unique_ptr<ParamKnob> knob;
    std::vector<double> frames;
};

struct EditorFixture : ::testing::Test
{
    // One instance shared by all holders in the process, so a value set here is the one an editor
    // reads through its own pointer.
    juce::SharedResourcePointer<UserPreferences> preferences;
    TestProcessor processor;

    void setScale (int percent) { preferences->setValue ("scale", percent); }
};
} // namespace

TEST_F (EditorFixture, ScalesFromThePreference)
{
    struct Case { int percent; int width, height; juce::Rectangle<int> child; juce::Rectangle<int> knob; };
    // The content size is cut to whole pixels: at 150 percent, 325 * 1.5 = 487.5 gives 487. Child
    // bounds grow to the whole-pixel rectangle around the scaled one: the knob's left edge 53 *
    // 1.5 = 79.5 becomes 79 and its right edge 96 * 1.5 = 144 stays, so it is 65 wide.
    for (auto c : { Case { 100, 250, 325, { 10, 10, 33, 33 }, { 53, 55, 43, 43 } },
                    Case { 150, 375, 487, { 15, 15, 50, 50 }, { 79, 82, 65, 65 } },
                    Case { 200, 500, 650, { 20, 20, 66, 66 }, { 106, 110, 86, 86 } } })
    {
        SCOPED_TRACE (c.percent);
        setScale (c.percent);
        TestEditor editor (processor);
        editor.applyInitialScale();
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_EQ (editor.scalableChild.getBounds(), c.child) << "scalable children are laid out anew";
        EXPECT_EQ (editor.plainChild.getBounds(), juce::Rectangle<int> (100, 50, 20, 20)) << "others keep their bounds";
        // The bounds stay in unscaled units; the transform alone enlarges what is drawn, by 1.5 at
        // 150 percent.
        EXPECT_EQ (editor.plainChild.getTransform(), juce::AffineTransform::scale ((float) c.percent / 100.0f));
        EXPECT_EQ (editor.knob->getBounds(), c.knob);
        EXPECT_EQ (editor.getViewportContainer().getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
    }
}

TEST_F (EditorFixture, ChildLayoutIsKeptFromTheFirstRescale)
{
    setScale (100);
    TestEditor editor (processor);
    editor.applyInitialScale();
    // 10 * 1.25 = 12.5 goes down to 12 and the right edge 43 * 1.25 = 53.75 goes up to 54, hence a
    // width of 42.
    editor.rescale (1.25f);
    EXPECT_EQ (editor.scalableChild.getBounds(), juce::Rectangle<int> (12, 12, 42, 42));
    // Going back must start from the stored layout. Dividing the rounded bounds would give 42 /
    // 1.25 = 33.6 instead of 33, and the error would grow with each change of scale.
    editor.rescale (1.0f);
    EXPECT_EQ (editor.scalableChild.getBounds(), juce::Rectangle<int> (10, 10, 33, 33));
    EXPECT_EQ (editor.scalableChild.getProperties()["orig_rect"].toString(), "10 10 33 33");
}

TEST_F (EditorFixture, BorderDoesNotScale)
{
    setScale (150);
    // The border's order is top, left, bottom, right: 4 + 4 = 8 pixels are added to the width and
    // 40 + 14 = 54 to the height, whatever the scale.
    TestEditor editor (processor, true, { 40, 4, 14, 4 });
    editor.applyInitialScale();
    EXPECT_EQ (editor.getWidth(), 375 + 8);
    EXPECT_EQ (editor.getHeight(), 487 + 54);
    EXPECT_EQ (editor.getViewportContainer().getBounds(), juce::Rectangle<int> (4, 40, 375, 487));
}

TEST_F (EditorFixture, OutOfRangeScaleIsClampedBeforeAnythingIsResized)
{
    // 500 percent ends at the width for 200 percent (250 * 2), while 10 and -3 both end at the
    // width for 100 percent.
    for (auto [stored, width] : { std::pair { 500, 500 }, std::pair { 10, 250 }, std::pair { -3, 250 } })
    {
        setScale (stored);
        TestEditor editor (processor);
        editor.applyInitialScale();
        EXPECT_EQ (editor.getWidth(), width) << stored;
    }
}

TEST_F (EditorFixture, UnscalableEditorStaysAtFactorOne)
{
    setScale (200);
    TestEditor editor (processor, false);
    editor.applyInitialScale();
    EXPECT_EQ (editor.getWidth(), 250);
    setScale (150);
    // Gives a change that arrives through the message loop time to take effect; without the wait,
    // the check could pass before the editor had a chance to react.
    QN::Test::pumpMessages (50);
    EXPECT_EQ (editor.getWidth(), 250);
}

TEST_F (EditorFixture, OpenEditorsFollowPreferenceChanges)
{
    setScale (100);
    TestEditor editor (processor);
    editor.applyInitialScale();
    setScale (200);
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return editor.getWidth() == 500; }));
}

TEST_F (EditorFixture, MissingScaleIsStoredAsHundred)
{
    preferences->removeValue ("scale");
    TestEditor editor (processor);
    // Constructing the editor is enough to store the value. The fallback of -1 tells a missing
    // entry from a stored 100.
    EXPECT_EQ (preferences->getIntValue ("scale", -1), 100);
}

TEST_F (EditorFixture, DropsAreRefusedWithoutAPresetManager)
{
    TestEditor editor (processor);
    // The file really exists, so the refusal does not come from a bad path.
    const auto file = QN::Test::scratchHome().getChildFile ("x.preset");
    file.replaceWithText ("<preset/>");
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ file.getFullPathName() }));
    editor.fileDragEnter ({ file.getFullPathName() }, 1, 1);
    EXPECT_FALSE (editor.isDropHighlighted());
}

TEST_F (EditorFixture, DroppedPresetOfTheFoldersBecomesCurrentAnyOtherMarksTheShownOneEdited)
{
    // Declared before the manager, so it is in place for the first scan and is removed only after
    // the manager is gone.
    QN::Test::ScopedFolderRoots roots;
    PresetManager presets (processor.parameterList, "preset");
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! presets.isScanning(); }));
    // Presets that set Gain to 2, 8 and 6: two in the user folder, one elsewhere.
    const auto writeWithGain = [&] (const juce::File& file, float gain) {
        file.getParentDirectory().createDirectory();
        // savePresetFile() writes the processor's current state, so the gain is set first and
        // stays at that value afterwards.
        processor.gain->setPlainValue (gain, Parameter::restore);
        ASSERT_TRUE (presets.savePresetFile (file));
    };
    const auto a = presets.getUserPresetFolder().getChildFile ("A.preset");
    const auto b = presets.getUserPresetFolder().getChildFile ("B.preset");
    const auto elsewhere = QN::Test::scratchHome().getChildFile ("Downloads/Shared.preset");
    writeWithGain (a, 2.0f);
    writeWithGain (b, 8.0f);
    writeWithGain (elsewhere, 6.0f);
    presets.rescanPresets();
    // The count matters as well as the flag: a check made before the rescan has begun would
    // otherwise pass with the old list.
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! presets.isScanning() && presets.presetFiles.size() == 3; }));
    // Looked up rather than assumed, as the position in the list is up to the scan.
    const int indexA = presets.presetFiles.indexOf (a), indexB = presets.presetFiles.indexOf (b);
    ASSERT_TRUE (presets.loadPreset (indexA));
    EXPECT_EQ (processor.gain->getPlainValue(), 2.0f);

    TestEditor editor (processor, true, {}, &presets);
    const auto drop = [&] (const juce::File& file) {
        // An ASSERT in a lambda leaves only the lambda; the test itself carries on with the checks
        // after the call.
        ASSERT_TRUE (editor.isInterestedInFileDrag ({ file.getFullPathName() }));
        editor.fileDragEnter ({ file.getFullPathName() }, 1, 1);
        EXPECT_TRUE (editor.isDropHighlighted());
        editor.filesDropped ({ file.getFullPathName() }, 1, 1);
        EXPECT_FALSE (editor.isDropHighlighted());
    };

    // A preset of the folders: loaded and now the current one, unedited.
    drop (b);
    EXPECT_EQ (processor.gain->getPlainValue(), 8.0f);
    EXPECT_EQ (presets.currentPresetIndex[0].load(), indexB);
    EXPECT_EQ (presets.getCurrentPresetFile(), b);
    EXPECT_FALSE (presets.presetEdited[0].load());

    // Any other file: loaded, and the preset still shown is marked edited...
    drop (elsewhere);
    EXPECT_EQ (processor.gain->getPlainValue(), 6.0f);
    EXPECT_EQ (presets.currentPresetIndex[0].load(), indexB);
    EXPECT_TRUE (presets.presetEdited[0].load());
    // ... so choosing it again brings its own values back.
    ASSERT_TRUE (presets.loadPreset (indexB));
    EXPECT_EQ (processor.gain->getPlainValue(), 8.0f);
    EXPECT_FALSE (presets.presetEdited[0].load());

    // A preset put into the user folder since the last scan joins the list as the current one.
    const auto fresh = presets.getUserPresetFolder().getChildFile ("New/C.preset");
    writeWithGain (fresh, 4.0f);
    // Writing the file left the gain at 4, so it is moved away first; otherwise the check for 4
    // would pass without anything being loaded.
    processor.gain->setPlainValue (0.0f, Parameter::restore);
    drop (fresh);
    EXPECT_EQ (processor.gain->getPlainValue(), 4.0f);
    EXPECT_EQ (presets.getCurrentPresetFile(), fresh);
    // Read through the current index, since the list has grown and earlier indices may have
    // shifted.
    EXPECT_EQ (presets.presetFiles[presets.currentPresetIndex[0].load()], fresh);
    EXPECT_FALSE (presets.presetEdited[0].load());
}

TEST_F (EditorFixture, ControlIndexAndHostHighlight)
{
    TestEditor editor (processor);
    EXPECT_EQ (editor.getControlParameterIndex (*editor.knob), processor.gain->getParameterIndex());
    EXPECT_EQ (editor.getControlParameterIndex (editor.plainChild), -1);

    auto* popup = editor.knob->getPopup();
    editor.setControlHighlight ({ processor.gain->getParameterIndex(), true, juce::Colour (0xFFFF0000) });
    // The text does not take the host's colour as it is: pure red arrives lightened, with green
    // and blue raised from 00 to 35.
    EXPECT_EQ (popup->findColour (juce::Label::textColourId), juce::Colour (0xFFFF3535));
    editor.setControlHighlight ({ processor.gain->getParameterIndex(), false, {} });
    EXPECT_EQ (popup->findColour (juce::Label::textColourId), juce::Colour (0xFFF0F0F0));
    editor.setControlHighlight ({ 999, true, juce::Colours::red });   // out of range: nothing
}

TEST_F (EditorFixture, FramesRunOnlyWhileVisible)
{
    TestEditor editor (processor);
    // Frames are timed from the moment the editor shows: together they never span more than
    // the time that has passed since (how long that is depends on the machine's load).
    const auto shownAt = juce::Time::getMillisecondCounterHiRes();
    // The start time is taken just before this call, so the measured span covers every frame
    // interval.
    editor.setVisible (true);
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return editor.frames.size() >= 2; }));
    const double passed = (juce::Time::getMillisecondCounterHiRes() - shownAt) / 1000.0;
    double total = 0.0;
    for (double s : editor.frames)
    {
        EXPECT_GT (s, 0.0);
        total += s;
    }
    // The sum may exceed the measured time by 2 ms at most, as a tolerance between the two clock
    // readings.
    EXPECT_LE (total, passed + 0.002);
    editor.setVisible (false);
    EXPECT_FALSE (editor.isTimerRunning());
}

TEST_F (EditorFixture, SharedLookAndFeelsLiveAsLongAsAnEditor)
{
    {
        TestEditor a (processor);
        auto* installed = &juce::Desktop::getInstance().getDefaultLookAndFeel();
        EXPECT_NE (dynamic_cast<QNLookAndFeel*> (installed), nullptr);
        EXPECT_NE (dynamic_cast<PluginLookAndFeel*> (&a.getLookAndFeel()), nullptr);
        TestEditor b (processor);
        EXPECT_EQ (&a.getLookAndFeel(), &b.getLookAndFeel());
    }
    // Both editors are destroyed by now, while the fixture's processor and preferences still
    // exist, so neither of those keeps the look-and-feel installed.
    EXPECT_EQ (dynamic_cast<QNLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr)
        << "the last editor took the default look-and-feel with it";
}
