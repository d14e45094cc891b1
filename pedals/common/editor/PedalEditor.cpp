/*
 * Turns a pedal's face table into live widgets and keeps them placed and refreshed. The
 * constructor stacks the background, one widget per table row and the bypass overlay in the base
 * editor's viewport. A plug-in build then adds bars to the editor itself, outside that viewport.
 * Widgets of a like kind draw from one shared sprite, made on first demand and held here by
 * pointer, so teardown has to drop widgets before sprites. After construction, resized() places
 * the bars and updateFrame() feeds the rate lamp.
 */
#include "pedals/common/editor/PedalEditor.h"

#include "QNModules/gui/ParamSliders.h"
#include "QNModules/gui/ParamSwitches.h"
#include "pedals/common/PedalProcessor.h"
#include "resources/art/ArtData.h"

namespace
{
/** Images come from JUCE's cache keyed by the embedded data's address, so a
    picture is decoded once however many faces or plug-in instances show it. */
juce::Image embeddedImage (const unsigned char* data, int size)
{
    // The cache looks at the address, not the bytes, so pass only data that stays in place for the
    // whole run, as embedded arrays do.
    return juce::ImageCache::getFromMemory (data, size);
}

// Image pixels per face pixel: a 250 x 325 face needs a 750 x 975 picture.
constexpr int artFactor = 3;

#if QN_PEDAL_SINGLE_PLUGIN
// The single plug-ins' larger controls (face 313 x 370).
const juce::Rectangle<int> footswitchArea { 4, 3, 52, 52 };
// Expands to two arguments, data and size, so one use fills two parameters of `make`. The name for
// the other build is dropped.
#define QN_STRIP(board, single) QN::Art::single##_png, QN::Art::single##_pngSize
#else
// The board's faces (250 x 325): a footswitch takes clicks only on its cap.
const juce::Rectangle<int> footswitchArea { 3, 2, 42, 42 };
#define QN_STRIP(board, single) QN::Art::board##_png, QN::Art::board##_pngSize
#endif
} // namespace

PedalEditor::PedalEditor (PedalProcessor& processorToUse, QN::PresetManager* presets, const PedalFace& face,
                          RateLight rateLightToUse)
    : QN::BasePluginEditor (processorToUse, presets),
      pedal (processorToUse),
      rateLight (std::move (rateLightToUse))
{
    faceImage = std::make_unique<QN::ScalableImage> (embeddedImage (face.imageData, face.imageSize), artFactor);
    background = std::make_unique<QN::BackgroundComponent> (faceImage.get());
    getViewport().addAndMakeVisible (*background);

    // Table order is stacking order: a later row lies over an earlier one.
    for (const auto& control : face.controls)
        addControl (control);

    auto* power = pedal.parameterList.getParameter (0);
#if QN_PEDAL_SINGLE_PLUGIN
    // The bars frame the face; the face is dimmed by a plain rectangle.
    overlay = std::make_unique<QN::BypassOverlay> (power, juce::Image());
#else
    overlay = std::make_unique<QN::BypassOverlay> (power, embeddedImage (QN::Art::pedalOverlay_png, QN::Art::pedalOverlay_pngSize));
#endif
    // Takes the background's bounds, so the background must exist by now. Being added after the
    // controls puts the overlay above them; addChildComponent, unlike addAndMakeVisible, does not
    // show it.
    overlay->setBounds (background->getBounds());
    getViewport().addChildComponent (*overlay);

#if QN_PEDAL_SINGLE_PLUGIN
    topBar = std::make_unique<QN::TopBar> (power, presets, &processorToUse,
                                           embeddedImage (QN::Art::boardLogo_png, QN::Art::boardLogo_pngSize), getCredits());
    addAndMakeVisible (*topBar);
    bottomBar = std::make_unique<QN::BottomBar>();
    addAndMakeVisible (*bottomBar);
    // Null on pedals without own oversampling, which then get no menu.
    if (auto* ovsp = pedal.parameterList.findParameterByCode ("ovsp"))
    {
        oversamplingCombo = std::make_unique<OversamplingCombo> (ovsp);
        oversamplingCombo->setSize (44, 24);
        bottomBar->addChild (oversamplingCombo.get());
    }
#endif
}

PedalEditor::~PedalEditor()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // The menu is a child of the bottom bar, so it goes first.
    oversamplingCombo.reset();
    bottomBar.reset();
    topBar.reset();
#endif
    overlay.reset();
    rateLed.reset();
    // Popping from the back fixes the order, last built to first. The widgets were given raw
    // sprite pointers and must be gone before the sprites below.
    while (! widgets.empty())
        widgets.pop_back();
    background.reset();
    toggleSprite.reset();
    modeLedSprite.reset();
    ledSprite.reset();
    footswitchSprite.reset();
    knobSprite.reset();
    // Last, because the background was given a raw pointer to it.
    faceImage.reset();
}

QN::ImageSprite* PedalEditor::spriteFor (PedalFaceControl::Kind kind)
{
    using K = PedalFaceControl;
    auto make = [] (std::unique_ptr<QN::ImageSprite>& sprite, const unsigned char* data, int size, int frames,
                    juce::Rectangle<int> area = {}) {
        // Only the first request for a sprite uses the frame count and click area; with several
        // knobs, the second and later ones get the first one's sprite.
        if (sprite == nullptr)
            sprite = std::make_unique<QN::ImageSprite> (embeddedImage (data, size), artFactor, frames, false, area);
        return sprite.get();
    };
    switch (kind)
    {
        case K::knob: return make (knobSprite, QN_STRIP (pedalKnob, singleKnob), 151);
        case K::footswitch:
        case K::powerFootswitch: return make (footswitchSprite, QN_STRIP (pedalFootswitch, singleFootswitch), 3, footswitchArea);
        case K::powerLed:
        case K::rateLed: return make (ledSprite, QN_STRIP (pedalLed, singleLed), 11);
        case K::modeLed: return make (modeLedSprite, QN_STRIP (pedalModeLed, singleModeLed), 2);
        case K::toggle: return make (toggleSprite, QN_STRIP (pedalToggle, singleToggle), 2);
    }
    // Reached only by a value outside the enum.
    return nullptr;
}

void PedalEditor::addControl (const PedalFaceControl& control)
{
    using K = PedalFaceControl;
    auto* sprite = spriteFor (control.kind);
    auto* power = pedal.parameterList.getParameter (0);
    auto* named = control.parameterName != nullptr ? pedal.parameterList.findParameterByName (control.parameterName) : nullptr;

    // Handled before the parameter lookup is checked, since this lamp has no parameter. It is kept
    // in `rateLed`, not in `widgets`, so getParameterWidgets() does not report it.
    if (control.kind == K::rateLed)
    {
        rateLed = std::make_unique<QN::MeterComponent> (sprite, [] (float v) { return v; });
        rateLed->setOpaque (false);
        rateLed->setInterceptsMouseClicks (false, false);
        rateLed->setTopLeftPosition (control.x, control.y);
        getViewport().addAndMakeVisible (*rateLed);
        return;
    }

    auto* parameter = (control.kind == K::powerFootswitch || control.kind == K::powerLed) ? power : named;
    // Every name a face lists is one of its pedal's parameters; a missing one
    // would be a fault of the face's table, so the control is left out.
    jassert (parameter != nullptr);
    // jassert does nothing in a release build, so this test is what guards the widgets there.
    if (parameter == nullptr)
        return;

    std::unique_ptr<juce::Component> widget;
    if (control.kind == K::knob)
    {
        widget = std::make_unique<QN::ParamKnob> (parameter, sprite);
    }
    else
    {
        auto button = std::make_unique<QN::ParamSwitch> (parameter, sprite);
        if (control.kind == K::footswitch || control.kind == K::toggle)
            button->createPopup();
        // Lamps are the same switch class as the footswitches; without this they would take the
        // mouse instead of only showing the value.
        if (control.kind == K::modeLed || control.kind == K::powerLed)
            button->setInterceptsMouseClicks (false, false);
        widget = std::move (button);
    }
    widget->setTopLeftPosition (control.x, control.y);
    getViewport().addAndMakeVisible (*widget);
    widgets.push_back (std::move (widget));
}

std::vector<QN::ParamComponent*> PedalEditor::getParameterWidgets() const
{
    std::vector<QN::ParamComponent*> result;
    for (const auto& w : widgets)
        if (auto* p = dynamic_cast<QN::ParamComponent*> (w.get()))
            result.push_back (p);
    return result;
}

// Order is top, left, bottom, right. With a 30 pixel bottom bar and a 14 pixel border, the bar
// covers the lowest 16 pixels of the face.
juce::BorderSize<int> PedalEditor::getContentBorder()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // The bars do not scale: the face sits below the top bar and reaches under the bottom one.
    return { topBarHeight, 4, 14, 4 };
#else
    return {};
#endif
}

void PedalEditor::resized()
{
#if QN_PEDAL_SINGLE_PLUGIN
    // On the frame, not the window: the power switch and the oversampling menu stay over
    // the face when a host adds room beside or below it (the base paints that room).
    const auto frame = getFrameBounds();
    if (topBar != nullptr)
        topBar->setBounds (frame.getX(), frame.getY(), frame.getWidth(), topBarHeight);
    if (bottomBar != nullptr)
        bottomBar->setBounds (frame.getX(), frame.getBottom() - bottomBarHeight, frame.getWidth(), bottomBarHeight);
#endif
}

void PedalEditor::updateFrame (double seconds)
{
    // Both are needed: a face may list no lamp, and calling an empty std::function throws.
    if (rateLed != nullptr && rateLight)
        rateLed->update (rateLight(), seconds);
}

juce::String PedalEditor::getCredits()
{
    return juce::String::fromUTF8 ("#PROJECT INITIATED BY#\nVorn Sound\n\n"
                                   "#PROJECT MANAGEMENT#\nVorn Sound\n\n"
                                   "#LEAD SOFTWARE DEVELOPMENT#\nVorn Sound\n\n"
                                   "#SOFTWARE DEVELOPMENT#\nVorn Sound\n\n"
                                   "#DSP ALGORITHMS#\nVorn Sound\n\n"
                                   "#PRESETS#\nVorn Sound\n\n"
                                   "#GRAPHIC DESIGN#\nVorn Sound\n\n"
                                   "#QUALITY ASSURANCE#\nVorn Sound\n\n"
                                   "#DOCUMENTATION#\nVorn Sound\n\n"
                                   "#WEB DEVELOPMENT#\nVorn Sound\n\n"
                                   "#MARKETING#\nVorn Sound\n\n");
}
