// Renders a sample pedal editor and the standard controls at 100, 150 and
// 200 % into the build folder (gallery/), checks the sizes, and checks that
// film strips stay sharp: what a widget draws at any scale is its frame
// resampled once, straight to the physical pixels.
#include "GuiTestSupport.h"
#include "QNModules/core/BasePluginEditor.h"
#include "QNModules/gui/ImageResize.h"
#include "QNModules/gui/MeterComponent.h"
#include "QNModules/gui/ParamSliders.h"
#include "QNModules/gui/ParamSwitches.h"
#include "resources/art/ArtData.h"

#include <gtest/gtest.h>

using namespace QN;
using namespace QN::GuiTest;

namespace
{
// Finds a named picture in the embedded art table and decodes it through JUCE's image cache. An
// unknown name gives a null image, whose width and height are 0, and not an error.
juce::Image art (const char* name)
{
    const auto* e = Art::findEntry (name);
    return e != nullptr ? juce::ImageCache::getFromMemory (e->data, e->size) : juce::Image();
}

/** The face image drawn sharply at any scale (what the editors' background does). */
class Face : public juce::Component
{
public:
    explicit Face (juce::Image faceImage) : image (std::move (faceImage))
    {
        // The art is stored at three times the logical size, so a 750 x 975 picture gives bounds
        // of 250 x 325. The integer division drops any remainder.
        setBounds (0, 0, image.getWidth() / 3, image.getHeight() / 3);
        setInterceptsMouseClicks (false, false);
        getProperties().set ("scalable", true);
    }
    // Passes the current bounds and not the image size, so the picture follows whatever size the
    // component has been given.
    void paint (juce::Graphics& g) override { drawImageSharply (g, image, getWidth(), getHeight()); }
    juce::Image image;
};

/** A chorus-like pedal face: two knobs, two footswitches, mode LED, sync toggle, rate LED. */
class SamplePedalEditor : public BasePluginEditor
{
public:
    // The strips are members with initialisers, so they exist before this body runs and their
    // addresses can be handed to the widgets. Two pairs share a parameter: the left footswitch and
    // its LED show p.mode, the toggle and the right footswitch show p.power.
    explicit SamplePedalEditor (TestProcessor& p) : BasePluginEditor (p)
    {
        face = std::make_unique<Face> (art ("faceQz03_png"));
        speed = std::make_unique<ParamKnob> (p.gain, &knobStrip);
        depth = std::make_unique<ParamKnob> (p.steps, &knobStrip);
        mode = std::make_unique<ParamSwitch> (p.mode, &footStrip);
        modeLed = std::make_unique<ParamSwitch> (p.mode, &modeLedStrip);
        sync = std::make_unique<ParamSwitch> (p.power, &toggleStrip);
        power = std::make_unique<ParamSwitch> (p.power, &footStrip);
        rate = std::make_unique<MeterComponent> (&ledStrip, [] (float v) { return v; });
        overlay = std::make_unique<juce::Component>();

        auto& v = getViewport();
        // JUCE paints children in the order they were added, so the face has to come first or it
        // would cover the controls.
        v.addAndMakeVisible (*face);
        speed->setTopLeftPosition (53, 55);
        depth->setTopLeftPosition (155, 55);
        mode->setTopLeftPosition (39, 187);
        modeLed->setTopLeftPosition (43, 169);
        sync->setTopLeftPosition (115, 64);
        power->setTopLeftPosition (164, 187);
        rate->setTopLeftPosition (115, 25);
        for (juce::Component* c : std::initializer_list<juce::Component*> { speed.get(), depth.get(), mode.get(),
                                                                              modeLed.get(), sync.get(), power.get(), rate.get() })
            v.addAndMakeVisible (c);
        // updateFrame does nothing here, so this one call is what gives the LED its level for the
        // snapshot.
        rate->update (0.8f, 0.033);
    }
    ~SamplePedalEditor() override
    {
        // The widgets were given pointers to the strips, so they are destroyed while the strips
        // still exist. Members die in reverse order of declaration, so the strips must also stay
        // declared above the widgets.
        rate.reset(); power.reset(); sync.reset(); modeLed.reset(); mode.reset(); depth.reset(); speed.reset(); face.reset();
    }

    void updateFrame (double) override {}
    std::pair<int, int> getContentSize() override { return { 250, 325 }; }

    // The arguments are the image, the factor between stored and logical pixels, the number of
    // frames, and whether the frames lie side by side. Here 151 frames are stacked vertically, and
    // a 129 pixel frame is 43 logical pixels wide.
    ImageSprite knobStrip { art ("pedalKnob_png"), 3, 151, false };
    // The last argument is the active area inside one frame, in logical pixels. Strips that leave
    // it out use the whole logical frame.
    ImageSprite footStrip { art ("pedalFootswitch_png"), 3, 3, false, { 3, 2, 42, 42 } };
    ImageSprite ledStrip { art ("pedalLed_png"), 3, 11, false };
    ImageSprite modeLedStrip { art ("pedalModeLed_png"), 3, 2, false };
    ImageSprite toggleStrip { art ("pedalToggle_png"), 3, 2, false };
    std::unique_ptr<Face> face;
    std::unique_ptr<ParamKnob> speed, depth;
    std::unique_ptr<ParamSwitch> mode, modeLed, sync, power;
    std::unique_ptr<MeterComponent> rate;
    std::unique_ptr<juce::Component> overlay;
};

/** The board's master section: face, six knobs, four meters and the gate lamp. */
class SampleBoardEditor : public BasePluginEditor
{
public:
    explicit SampleBoardEditor (TestProcessor& p) : BasePluginEditor (p)
    {
        face = std::make_unique<Face> (art ("boardFace_png"));
        getViewport().addAndMakeVisible (*face);
        const int knobX[] = { 124, 234, 508, 589, 670, 780 };
        // Runs parallel to knobX. The knobs bound to gain all show the same position, while choice
        // and steps exercise parameters with a few named values.
        Parameter* bound[] = { p.gain, p.gain, p.choice, p.gain, p.steps, p.gain };
        for (int i = 0; i < 6; ++i)
        {
            knobs.push_back (std::make_unique<ParamKnob> (bound[i], &knobStrip));
            knobs.back()->setTopLeftPosition (knobX[i], 48);
            getViewport().addAndMakeVisible (*knobs.back());
        }
        const int meterX[] = { 40, 77, 854, 891 };
        // Four different levels, so that the meters can be told apart in the picture.
        const float levels[] = { 0.55f, 0.6f, 0.8f, 0.95f };
        for (int i = 0; i < 4; ++i)
        {
            meters.push_back (std::make_unique<MeterComponent> (&meterStrip, [] (float v) { return v; }));
            meters.back()->setTopLeftPosition (meterX[i], 39);
            meters.back()->update (levels[i], 0.033);
            getViewport().addAndMakeVisible (*meters.back());
        }
        gate = std::make_unique<MeterComponent> (&gateStrip, [] (float v) { return v; });
        gate->setTopLeftPosition (223, 98);
        gate->update (1.0f, 0.033);
        getViewport().addAndMakeVisible (*gate);
    }
    ~SampleBoardEditor() override
    {
        gate.reset();
        meters.clear();
        knobs.clear();
        face.reset();
    }

    void updateFrame (double) override {}
    std::pair<int, int> getContentSize() override { return { 945, 476 }; }
    // The order is top, left, bottom, right. The border adds 8 to the width and 44 to the height,
    // and the size checks expect it not to grow with the scale.
    juce::BorderSize<int> getContentBorder() override { return { 40, 4, 4, 4 }; }

    ImageSprite knobStrip { art ("boardKnob_png"), 3, 151, false };
    ImageSprite meterStrip { art ("boardMeter_png"), 3, 21, true };
    ImageSprite gateStrip { art ("boardGateLed_png"), 3, 2, false };
    std::unique_ptr<Face> face;
    // Held by pointer, so a growing vector never moves a component that is already a child of the
    // viewport.
    std::vector<std::unique_ptr<ParamKnob>> knobs;
    std::vector<std::unique_ptr<MeterComponent>> meters;
    std::unique_ptr<MeterComponent> gate;
};

juce::File galleryFolder()
{
    juce::File dir (QN_GALLERY_DIR);
    dir.createDirectory();
    return dir;
}

void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = galleryFolder().getChildFile (name);
    // FileOutputStream appends to an existing file. Without the delete, a second run would write
    // its PNG after the old bytes and viewers would go on showing the old picture.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

struct GalleryFixture : ::testing::Test
{
    // Keeps the shared preferences object alive for the whole test, so a scale stored here is
    // still there when the editor reads it.
    juce::SharedResourcePointer<UserPreferences> preferences;
    TestProcessor processor;
};
} // namespace

TEST_F (GalleryFixture, PedalEditorAtThreeScales)
{
    processor.gain->setPlainValue (7.0f, Parameter::restore);
    processor.steps->setPlainValue (1.0f, Parameter::restore);
    processor.mode->setPlainValue (1.0f, Parameter::restore);
    for (int percent : { 100, 150, 200 })
    {
        SCOPED_TRACE (percent);
        // Must be stored before applyInitialScale, which takes the editor's size from it. The
        // value is a percentage, and f below is the same scale as a factor.
        preferences->setValue ("scale", percent);
        SamplePedalEditor editor (processor);
        editor.applyInitialScale();
        const float f = (float) percent / 100.0f;
        // The cast cuts off fractions: at 150 % the width is 375, and the height of 487.5 becomes
        // 487.
        ASSERT_EQ (editor.getWidth(), (int) (250.0f * f));
        ASSERT_EQ (editor.getHeight(), (int) (325.0f * f));

        // At snapshot scale 1 one image pixel is one component pixel, so the editor's own scale is
        // the only scaling in the picture.
        const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (snapshot.getWidth(), editor.getWidth());
        writePng (snapshot, "pedal_" + juce::String (percent) + ".png");

        // Sharp strips: the knob alone draws exactly its frame resampled to its size.
        for (auto* knob : { editor.speed.get(), editor.depth.get() })
        {
            const auto drawn = render (*knob);
            // 129 x 129 is the frame's stored size, so this frame has not been resampled yet. The
            // single resize below is then the only one in the expected image.
            const auto frame = editor.knobStrip.getFrame (knob->getFrameIndex(), 129, 129);
            const auto expected = resizeImageHighQuality (frame, knob->getWidth(), knob->getHeight());
            // Counting the differing pixels gives one failure with a number, where a check inside
            // the loop could report thousands. The comparison is exact, with no tolerance.
            int differing = 0;
            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                    differing += drawn.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0) << "no second scaling of a film strip";
        }
    }
}

TEST_F (GalleryFixture, BoardMasterSection)
{
    processor.gain->setPlainValue (6.0f, Parameter::restore);
    processor.choice->setPlainValue (1.0f, Parameter::restore);
    for (int percent : { 100, 150 })
    {
        preferences->setValue ("scale", percent);
        SampleBoardEditor editor (processor);
        editor.applyInitialScale();
        const float f = (float) percent / 100.0f;
        // At 150 % this is 1417 + 8 = 1425 wide and 714 + 44 = 758 high. Only the content is
        // scaled and truncated, then the fixed border is added.
        EXPECT_EQ (editor.getWidth(), (int) (945.0f * f) + 8);
        EXPECT_EQ (editor.getHeight(), (int) (476.0f * f) + 44);
        EXPECT_EQ (editor.meters[0]->getWidth(), (int) std::ceil (14.0f * f));
        writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), "board_" + juce::String (percent) + ".png");
    }
}

TEST_F (GalleryFixture, StandardControlsInTheEditorLook)
{
    // Declared before the panel and the controls so that it is destroyed after them, because
    // components keep only a reference to their look.
    PluginLookAndFeel look;
    juce::Component panel;
    // Children without a look of their own take the parent's, so setting it once on the panel
    // covers the controls added below.
    panel.setLookAndFeel (&look);
    panel.setSize (320, 160);

    juce::ComboBox combo;
    combo.addItem ("2x", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    combo.setBounds (10, 10, 100, 24);
    juce::TextButton left ("Save"), right ("As");
    // The buttons meet at x = 180, and the connected edges tell the look to draw them as one
    // joined pair.
    left.setConnectedEdges (juce::Button::ConnectedOnRight);
    right.setConnectedEdges (juce::Button::ConnectedOnLeft);
    left.setBounds (120, 10, 60, 24);
    right.setBounds (180, 10, 60, 24);
    ParamBox box (processor.gain);
    box.setBounds (10, 50, 120, 24);
    PowerSwitch power (processor.power);
    // Only the position is set, as the switch brings its own size. The brightness check at (262,
    // 22) reads the point 12 pixels in from this corner, the middle of a 24 x 24 switch.
    power.setTopLeftPosition (250, 10);
    ParamComponent::Popup* popup = nullptr;
    ParamKnob knob (processor.gain, nullptr);
    knob.setBounds (150, 50, 60, 60);
    popup = knob.getPopup();
    popup->setTopLeftPosition (150, 120);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &combo, &left, &right, &box, &power, &knob, popup })
        panel.addAndMakeVisible (c);

    juce::Image image (juce::Image::ARGB, 320, 160, true);
    {
        // The inner scope ends the Graphics object, so drawing is complete before the image is
        // saved and its pixels are read.
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff202226));
        panel.paintEntireComponent (g, false);
    }
    writePng (image, "controls.png");
    // The power switch's white symbol shows on the dark panel.
    EXPECT_GT (image.getPixelAt (262, 22).getBrightness(), 0.5f);
    // Clears the looks before the locals go out of scope, since JUCE asserts when a look is
    // destroyed while something still refers to it.
    for (auto* c : panel.getChildren())
        c->setLookAndFeel (nullptr);
    panel.removeAllChildren();
    panel.setLookAndFeel (nullptr);
}
