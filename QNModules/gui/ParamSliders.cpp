/*
 * Binds JUCE sliders to one parameter each, drawn as a sprite knob, a sprite-thumb fader or a
 * painted text and bar box. The slider holds the parameter's normalised value. User input travels
 * from the JUCE mouse code through valueChanged to writeNormalisedValue, bracketed by the change
 * gesture that startedDragging and stoppedDragging open and close. Changes from elsewhere come
 * back through parameterValueChanged, which sets the slider silently, so the two directions cannot
 * loop. The derived widgets mostly change looks, hit area and thumb geometry, and leave value
 * handling to the shared base.
 */
#include "QNModules/gui/ParamSliders.h"

#include "QNModules/gui/WheelGesture.h"

#include <cmath>
#include <limits>

namespace QN
{
namespace
{
bool isDisabledHere (const juce::Component& c) { return ! c.isEnabled(); }
} // namespace

//============================================================================== ParamSlider
ParamSlider::ParamSlider (Parameter* p)
    : juce::Slider (p->getName (1024) + "_Slider"), ParamComponent (p)
{
    // Interval 0 keeps the slider continuous, even for a discrete parameter.
    setRange (0.0, 1.0, 0.0);
    // JUCE's own reset and value bubble stay off because handleResetClick and
    // ParamComponent::Popup take their place.
    setDoubleClickReturnValue (false, 0.0, juce::ModifierKeys::altModifier);
    setPopupDisplayEnabled (false, false, nullptr, 2000);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setVelocityBasedMode (false);
    // The false argument stops modifier keys from switching a drag to velocity mode, so Shift is
    // free to mean fine adjustment in mouseDown.
    setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::noModifiers);
    refreshFromParameter();
    // parameterStateChanged reports later changes only, so the initial enablement is read here.
    setEnabled (! parameter->disabled);
}

void ParamSlider::refreshFromParameter()
{
    const double v = (double) parameter->getValue();
    // dontSendNotification keeps valueChanged from running, so a value arriving from the parameter
    // is not written back as a widget edit.
    if (getValue() != v)
        setValue (v, juce::dontSendNotification);
}

void ParamSlider::mouseDown (const juce::MouseEvent& e)
{
    if (handleResetClick (e))
        return;
    // Pixels for the full range in drags measured by distance: 50 pixels move the value by 0.2, or
    // by 0.05 with Shift. It must be set before the base class starts the drag.
    setMouseDragSensitivity (e.mods.isShiftDown() ? 1000 : 250);
    juce::Slider::mouseDown (e);
}

void ParamSlider::mouseDrag (const juce::MouseEvent& e)
{
    // After a reset click the base class never saw the press, so its drag state belongs to an
    // earlier press and must not be used.
    if (resetClickHandled || isDisabledHere (*this))
        return;
    juce::Slider::mouseDrag (e);
}

void ParamSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
}

// Rescales a wheel event for JUCE's slider, which moves by 0.15 of the range per unit of delta.
juce::MouseWheelDetails ParamSlider::adjustWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) const
{
    auto d = wheel;
    // JUCE follows the larger of the two axes, so a sideways component could otherwise override
    // the vertical one.
    d.deltaX = 0.0f;
    if (parameter->isDiscrete())
    {
        const float n = (float) juce::jmax (1, parameter->getNumSteps());
        // A notched wheel moves 1/n of the range whatever its delta, since 6.6666665 * 0.15 is 1:
        // with n = 4 the delta becomes 1.667 and the slider moves by 0.25. A smooth wheel stays
        // proportional to its delta.
        d.deltaY = d.isSmooth ? d.deltaY * 80.0f / n : std::copysign (6.6666665f / n, d.deltaY);
    }
    else if (! e.mods.isShiftDown())
    {
        // Shift leaves the delta alone and so is four times finer, the same ratio as in mouseDown.
        d.deltaY *= 4.0f;
    }
    return d;
}

void ParamSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Purely horizontal movement ends here. Without this check copysign would turn a zero delta
    // into a full upward notch on a discrete parameter.
    if (wheel.deltaY == 0.0f)
        return;
    // A gesture that a view around this knob started, scrolling the knob under the resting
    // pointer, stays with that view: it goes up the parents unchanged.
    if (WheelGesture::belongsToAnAncestorOf (*this, e))
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    WheelGesture::take (*this, e);
    // JUCE's slider hands the event to the nearest enabled ancestor when it is
    // disabled or does not use it.
    juce::Slider::mouseWheelMove (e, adjustWheel (e, wheel));
}

void ParamSlider::startedDragging() { parameter->beginChangeGesture(); }
void ParamSlider::stoppedDragging() { parameter->endChangeGesture(); }

void ParamSlider::valueChanged()
{
    writeNormalisedValue ((float) getValue());
}

double ParamSlider::snapValue (double attemptedValue, juce::Slider::DragMode) { return attemptedValue; }

void ParamSlider::parameterStateChanged (Parameter*) { setEnabled (! parameter->disabled); }

void ParamSlider::parameterValueChanged (Parameter*, int)
{
    refreshFromParameter();
}

//============================================================================== ParamKnob
ParamKnob::ParamKnob (Parameter* p, ImageSprite* spriteToUse) : ParamSlider (p), sprite (spriteToUse)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    if (sprite != nullptr)
        setSize (sprite->getLogicalFrameBounds().getWidth(), sprite->getLogicalFrameBounds().getHeight());
    refreshFromParameter();
    // Virtual calls made while the base classes are constructed do not reach this override, so the
    // drag style is first applied here.
    preferencesChanged();
    createPopup();
    getProperties().set ("scalable", sprite != nullptr);
}

void ParamKnob::preferencesChanged()
{
    ParamComponent::preferencesChanged();
    setSliderStyle (knobPreferences->getBoolValue ("knobRotaryDrag", false) ? juce::Slider::Rotary
                                                                            : juce::Slider::RotaryVerticalDrag);
}

// Also the knob's hit area through hitTest, so a change here moves both the popup and the
// clickable region.
juce::Rectangle<int> ParamKnob::getPopupArea()
{
    return sprite != nullptr ? sprite->getScaledArea (getWidth(), getHeight()) : getLocalBounds();
}

bool ParamKnob::hitTest (int x, int y)
{
    if (sprite != nullptr && ! getPopupArea().contains (x, y))
        return false;
    return juce::Slider::hitTest (x, y);
}

int ParamKnob::getFrameIndex() const
{
    if (sprite == nullptr)
        return 0;
    const float p = parameter->constrainNormalisedValue ((float) getValue());
    // Truncates, so the last frame appears only at full value: with 128 frames, 0.5 gives 63.5 and
    // frame 63.
    return (int) ((float) (sprite->getFrameCount() - 1) * p);
}

void ParamKnob::paint (juce::Graphics& g)
{
    if (sprite == nullptr)
    {
        juce::Slider::paint (g);
        return;
    }
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    sprite->drawFrame (g, getFrameIndex(), getWidth(), getHeight());
}

//============================================================================== ParamFader
juce::Slider::SliderLayout ParamFader::FaderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    if (auto* fader = dynamic_cast<ParamFader*> (&slider))
        if (auto* thumb = fader->getThumbSprite())
        {
            // Insets the track by half a thumb at each end, so that JUCE's value positions match
            // the thumb's centre in getThumbBounds. A 200 high fader with a 20 high thumb gets a
            // track from 10 to 190.
            const auto t = thumb->getLogicalFrameBounds();
            if (fader->isHorizontalFader())
                layout.sliderBounds = { t.getWidth() / 2, 0, slider.getWidth() - t.getWidth(), slider.getHeight() };
            else
                layout.sliderBounds = { 0, t.getHeight() / 2, slider.getWidth(), slider.getHeight() - t.getHeight() };
        }
    return layout;
}

ParamFader::ParamFader (Parameter* p, ImageSprite* thumbSprite, bool isHorizontal)
    : ParamSlider (p), thumb (thumbSprite), horizontal (isHorizontal)
{
    setSliderStyle (horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
    setLookAndFeel (&faderLookAndFeel.get());
    preferencesChanged();
    getProperties().set ("scalable", thumb != nullptr);
}

// The look-and-feel must be detached before the members go, as JUCE requires that no component
// still uses one when it is destroyed.
ParamFader::~ParamFader() { setLookAndFeel (nullptr); }

juce::Rectangle<int> ParamFader::getThumbBounds()
{
    if (thumb == nullptr)
        return {};
    const auto t = thumb->getLogicalFrameBounds();
    const float proportion = (float) valueToProportionOfLength (getValue());
    if (horizontal)
        return { (int) (proportion * (float) (getWidth() - t.getWidth())), (getHeight() - t.getHeight()) / 2, t.getWidth(), t.getHeight() };
    // Vertical faders have 1 at the top: height 200, thumb 20 and proportion 0.25 put the thumb's
    // top at 0.75 * 180 = 135.
    return { (getWidth() - t.getWidth()) / 2, (int) ((1.0f - proportion) * (float) (getHeight() - t.getHeight())), t.getWidth(), t.getHeight() };
}

// The strip swept by the thumb's active area over its whole travel, which is also the hit area.
// For a 200 wide fader and a 30 wide thumb active from 5 to 25, it runs from 5 to 195. The jmin
// calls keep the length from going negative when the fader is smaller than the thumb's margins.
juce::Rectangle<int> ParamFader::getPopupArea()
{
    if (thumb == nullptr)
        return getLocalBounds();
    const auto t = thumb->getLogicalFrameBounds();
    const auto a = thumb->getActiveArea();
    if (horizontal)
    {
        const int left = juce::jmin (getWidth(), a.getX());
        const int right = getWidth() - juce::jmin (getWidth() - left, t.getWidth() - a.getX() - a.getWidth());
        return { left, (getHeight() - t.getHeight()) / 2 + a.getY(), right - left, a.getHeight() };
    }
    const int top = juce::jmin (getHeight(), a.getY());
    const int bottom = getHeight() - juce::jmin (getHeight() - top, t.getHeight() - a.getY() - a.getHeight());
    return { (getWidth() - t.getWidth()) / 2 + a.getX(), top, a.getWidth(), bottom - top };
}

bool ParamFader::hitTest (int x, int y) { return getPopupArea().contains (x, y); }

void ParamFader::paint (juce::Graphics& g)
{
    if (thumb == nullptr)
    {
        juce::Slider::paint (g);
        return;
    }
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    const auto b = getThumbBounds();
    juce::Graphics::ScopedSaveState save (g);
    g.setOrigin (b.getPosition());
    thumb->drawFrame (g, 0, b.getWidth(), b.getHeight());
}

//============================================================================== ParamBox
ParamBox::ParamBox (Parameter* p, bool text, bool bar, int mode, juce::Colour colour)
    : ParamSlider (p), showText (text), showBar (bar), barMode (mode), textColour (colour)
{
    // Painted by the box itself; JUCE's bar styles need a text box of their own.
    setSliderStyle (juce::Slider::LinearHorizontal);
    valueLabel = std::make_unique<juce::Label>();
    valueLabel->setLookAndFeel (&popupLookAndFeel.get());
    valueLabel->setJustificationType (juce::Justification::centred);
    // Clicks on the label never open its editor; only mouseDoubleClick does. The last argument
    // discards unfinished text when focus is lost.
    valueLabel->setEditable (false, false, true);
    addChildComponent (*valueLabel);
    // paint draws nothing while the label is visible, so the label must be hidden again for the
    // box to reappear.
    valueLabel->onEditorHide = [this] { valueLabel->setVisible (false); repaint(); };
    valueLabel->onTextChange = [this] {
        // Typed text goes through the parameter's own conversion, as in the
        // knob's value popup.
        parameter->beginChangeGesture();
        // No slider drag is running when text is committed, so the gesture is opened and closed by
        // hand around the write.
        writeNormalisedValue (parameter->getValueForText (valueLabel->getText()));
        parameter->endChangeGesture();
    };
    preferencesChanged();
}

ParamBox::~ParamBox() { valueLabel->setLookAndFeel (nullptr); }

void ParamBox::resized() { valueLabel->setBounds (getLocalBounds()); }

void ParamBox::mouseDoubleClick (const juce::MouseEvent&)
{
    // With a value popup present, the popup handles the double-click and does its own text entry.
    if (popup != nullptr || ! isEnabled())
        return;
    // The text is set first because the editor copies it on opening, and the label is shown before
    // showEditor because only a showing component can take keyboard focus.
    valueLabel->setText (parameter->getText (parameter->getValue(), std::numeric_limits<int>::max()), juce::dontSendNotification);
    valueLabel->setVisible (true);
    repaint();
    valueLabel->showEditor();
}

void ParamBox::paint (juce::Graphics& g)
{
    if (valueLabel->isVisible())
        return;
    const bool enabled = isEnabled();
    if (showBar)
    {
        // With width 100 and value 0.3, b is 30: mode 1 fills 30 to 100, mode 0 fills 30 to 50 out
        // from the centre, and other modes fill 0 to 30.
        const int b = juce::roundToInt ((float) getWidth() * parameter->getValue());
        int from = 0, to = b;
        if (barMode == 1)
        {
            from = b;
            to = getWidth();
        }
        else if (barMode == 0)
        {
            const int centre = juce::roundToInt ((float) getWidth() / 2.0f);
            from = juce::jmin (centre, b);
            to = juce::jmax (centre, b);
        }
        juce::Graphics::ScopedSaveState save (g);
        // Clipping a full-size rounded box rounds the bar only where it meets the box's corners
        // and leaves its moving edge straight.
        g.reduceClipRegion (from, 0, to - from, getHeight());
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 26 : 13)));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    }
    if (showText)
    {
        g.setColour (enabled ? textColour : textColour.withAlpha ((juce::uint8) (textColour.getAlpha() / 2)));
        g.drawText (parameter->getText (parameter->getValue(), std::numeric_limits<int>::max()), getLocalBounds(),
                    juce::Justification::centred, false);
    }
}

void ParamBox::controlHighlightChanged (Parameter*, bool highlighted, juce::Colour colour)
{
    if (highlighted)
    {
        // Any shade with only a red or only a green component counts, so (128, 0, 0) also becomes
        // the lighter red; mixed colours pass unchanged.
        const bool pureRed = colour.getRed() != 0 && colour.getGreen() == 0 && colour.getBlue() == 0;
        const bool pureGreen = colour.getRed() == 0 && colour.getGreen() != 0 && colour.getBlue() == 0;
        textColour = pureRed ? juce::Colour (0xFFFF4040) : pureGreen ? juce::Colour (0xFF40FF40) : colour;
    }
    else
    {
        textColour = popupLookAndFeel->findColour (juce::Label::textColourId);
    }
    repaint();
}
} // namespace QN
