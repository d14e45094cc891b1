/*
 * Connects buttons, menus and segmented strips to a parameter, translating between its plain value
 * and a toggle state, an item id or an index. A user action changes the widget first and is then
 * written to the parameter, and parameterValueChanged brings the widget back in line with what was
 * stored. Those updates are silent or compare first, so they do not return as new edits. The strip
 * alone holds a gesture open from press to release, and its mouseUp has to close what mouseDown
 * opened.
 */
#include "QNModules/gui/ParamSwitches.h"

#include "resources/art/ArtData.h"

#include <cmath>
#include <limits>

namespace QN
{
namespace
{
bool onlyAltHeld (const juce::ModifierKeys& mods)
{
    return mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::altModifier);
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAwayFromZero (float v) { return (int) std::lround (v); }
} // namespace

//============================================================================== ParamSwitch
ParamSwitch::ParamSwitch (Parameter* p, ImageSprite* spriteToUse)
    : juce::ToggleButton (p->getName (1024) + "_Switch"), ParamComponent (p), sprite (spriteToUse)
{
    // JUCE flips the state before it calls clicked, which therefore reads the new state.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    if (sprite != nullptr)
        setSize (sprite->getLogicalFrameBounds().getWidth(), sprite->getLogicalFrameBounds().getHeight());
    if (getToggleState() != isParameterOn())
        setToggleState (isParameterOn(), juce::dontSendNotification);
    setEnabled (! parameter->disabled);
    preferencesChanged();
    getProperties().set ("scalable", sprite != nullptr);
}

// The plain value is compared, not the normalised one, and exactly 0.5 counts as on.
bool ParamSwitch::isParameterOn() const { return parameter->getPlainValue() >= 0.5f; }

void ParamSwitch::parameterValueChanged (Parameter*, int)
{
    if (getToggleState() != isParameterOn())
        setToggleState (isParameterOn(), juce::dontSendNotification);
}

void ParamSwitch::parameterStateChanged (Parameter*) { setEnabled (! parameter->disabled); }

void ParamSwitch::clicked (const juce::ModifierKeys& modifiers)
{
    // An Alt-click ignores the flipped state and takes the default, which is already normalised
    // like the 0 and 1 of an ordinary click.
    const float v = onlyAltHeld (modifiers) ? parameter->getDefaultValue() : (getToggleState() ? 1.0f : 0.0f);
    writeNormalisedValue (v);
    // Show the parameter at once: after an Alt-click that is the default,
    // not the state JUCE flipped to.
    parameterValueChanged (parameter, Parameter::userEdit);
}

juce::Rectangle<int> ParamSwitch::getPopupArea()
{
    return sprite != nullptr ? sprite->getScaledArea (getWidth(), getHeight()) : getLocalBounds();
}

bool ParamSwitch::hitTest (int x, int y)
{
    if (sprite != nullptr)
        return getPopupArea().contains (x, y);
    return juce::ToggleButton::hitTest (x, y);
}

// Three frames are ordered off, pressed, on; four are off, off pressed, on, on pressed. With four
// frames, a switch that is on and held down shows 2 + 1 = 3. Other counts use the first and last
// frame and do not show the press.
int ParamSwitch::frameFor (int frameCount, bool on, bool down)
{
    switch (frameCount)
    {
        case 2: return on ? 1 : 0;
        case 3: return down ? 1 : (on ? 2 : 0);
        case 4: return (on ? 2 : 0) + (down ? 1 : 0);
        default: return on ? frameCount - 1 : 0;
    }
}

void ParamSwitch::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (sprite == nullptr)
    {
        getLookAndFeel().drawToggleButton (g, *this, highlighted, down);
        return;
    }
    sprite->drawFrame (g, frameFor (sprite->getFrameCount(), getToggleState(), down), getWidth(), getHeight());
}

//============================================================================== PowerSwitch
PowerSwitch::PowerSwitch (Parameter* powerParameter)
{
    auto image = juce::ImageCache::getFromMemory (Art::powerSwitch_png, Art::powerSwitch_pngSize);
    sprite = std::make_unique<ImageSprite> (image, 2, 2, false);
    // The switch keeps a plain pointer to the sprite, so the sprite has to exist first.
    button = std::make_unique<ParamSwitch> (powerParameter, sprite.get());
    addAndMakeVisible (*button);
    setSize (button->getWidth(), button->getHeight());
    // The container itself lets clicks through, while the button inside still receives them.
    setInterceptsMouseClicks (false, true);
}

PowerSwitch::~PowerSwitch()
{
    // The reverse of construction: the button goes before the sprite it points to.
    button.reset();
    sprite.reset();
}

//============================================================================== ParamMenu
ParamMenu::ParamMenu (Parameter* p) : juce::ComboBox (p->getName (1024) + "_Menu"), ParamComponent (p)
{
    const auto range = parameter->getRange();
    start = (int) range.start;
    end = (int) range.end;
    // A menu needs a positive step; anything else would never end the item loop.
    interval = juce::jmax (1, (int) range.interval);

    // Ids start at 1 because JUCE uses 0 for no selection. A range of 0 to 4 in steps of 2 gives
    // ids 1, 2 and 3. A value with empty text gets no item but still uses up its id, so the
    // conversion between ids and values holds for the items after it.
    for (int k = 0; start + k * interval <= end; ++k)
    {
        const float plain = (float) (start + k * interval);
        const auto text = parameter->getText (range.convertTo0to1 (plain), std::numeric_limits<int>::max());
        if (text.isNotEmpty())
            addItem (text, k + 1);
    }
    preferencesChanged();
    addListener (this);

    // Showing the parameter's value is not a choice: only a pick from the list
    // notifies (see parameterValueChanged).
    const int id = idForCurrentValue();
    if (id != getSelectedId())
        setSelectedId (id, juce::dontSendNotification);
    setEnabled (! parameter->disabled);
    getProperties().set ("scalable", false);
}

ParamMenu::~ParamMenu()
{
    removeListener (this);
}

// The inverse of the calculation in comboBoxChanged: with start -2 and step 1, the value 0 gives
// id 3. Integer division drops any remainder, so a value between two steps above start takes the
// lower item.
int ParamMenu::idForCurrentValue() const
{
    const int r = roundHalfAwayFromZero (parameter->getPlainValue());
    return (r - start) / interval + 1;
}

void ParamMenu::comboBoxChanged (juce::ComboBox*)
{
    const int id = getSelectedId();
    // No selection is not a choice: writing (0 - 1) x step + start would set
    // the parameter's minimum.
    if (id == 0)
        return;
    const int plain = (id - 1) * interval + start;
    // Both sides are whole numbers here, so choosing the item that already matches the rounded
    // value writes nothing.
    if (plain != roundHalfAwayFromZero (parameter->getPlainValue()))
        parameter->setPlainValue ((float) plain, Parameter::userEdit);
}

void ParamMenu::parameterValueChanged (Parameter*, int)
{
    // Silently: an asynchronous notice would reach comboBoxChanged after a newer value
    // (a host restoring state on its own thread) and write this older one back over it.
    const int id = idForCurrentValue();
    if (id != getSelectedId())
        setSelectedId (id, juce::dontSendNotification);
}

void ParamMenu::parameterStateChanged (Parameter*) { setEnabled (! parameter->disabled); }

//============================================================================== ParamRadio
ParamRadio::ParamRadio (Parameter* p, ImageSprite* spriteToUse, int count, bool isHorizontal)
    : ParamComponent (p), sprite (spriteToUse), itemCount (count), horizontal (isHorizontal)
{
    if (sprite != nullptr)
        setSize (sprite->getLogicalFrameBounds().getWidth(), sprite->getLogicalFrameBounds().getHeight());
    // One number serves as plain value, item index and sprite frame, so item 0 stands for the
    // plain value 0.
    currentIndex = roundHalfAwayFromZero (parameter->getPlainValue());
    setEnabled (! parameter->disabled);
    preferencesChanged();
    getProperties().set ("scalable", sprite != nullptr);
}

juce::Rectangle<int> ParamRadio::getPopupArea()
{
    return sprite != nullptr ? sprite->getScaledArea (getWidth(), getHeight()) : getLocalBounds();
}

bool ParamRadio::hitTest (int x, int y) { return getPopupArea().contains (x, y); }

void ParamRadio::setIndex (int index)
{
    if (index == currentIndex)
        return;
    // Stored before the parameter is set, so a callback for this same value finds nothing to
    // change.
    currentIndex = index;
    repaint();
    parameter->setPlainValue ((float) index, Parameter::userEdit);
}

void ParamRadio::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    // A reset returns before a gesture is opened, and mouseUp then has none to close.
    if (handleResetClick (e))
        return;
    const auto area = getPopupArea();
    const int length = horizontal ? area.getWidth() : area.getHeight();
    // An empty strip or one narrower than its item count has no positions.
    if (itemCount <= 0 || length / itemCount <= 0)
        return;
    const int offset = horizontal ? juce::roundToInt (e.position.x) - area.getX() : juce::roundToInt (e.position.y) - area.getY();
    // Whole pixels per item can leave a rest at the end: a strip of 100 with 3 items has 33 each,
    // so offset 99 gives 3 and is limited to 2.
    const int index = juce::jlimit (0, itemCount - 1, offset / (length / itemCount));
    parameter->beginChangeGesture();
    gestureOpen = true;
    // Has to be saved before setIndex replaces it, as mouseUp may need to go back to it.
    indexAtPress = currentIndex;
    setIndex (index);
}

void ParamRadio::mouseUp (const juce::MouseEvent& e)
{
    if (resetClickHandled || ! gestureOpen)
        return;
    // A press that turns into a drag is taken back: the old index returns inside the same gesture,
    // before it is closed.
    if (e.mouseWasDraggedSinceMouseDown())
        setIndex (indexAtPress);
    gestureOpen = false;
    parameter->endChangeGesture();
}

void ParamRadio::paint (juce::Graphics& g)
{
    if (sprite == nullptr)
        return;
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    // The index picks the frame directly, so the sprite needs one frame for each position.
    sprite->drawFrame (g, currentIndex, getWidth(), getHeight());
}

void ParamRadio::parameterValueChanged (Parameter*, int)
{
    const int index = roundHalfAwayFromZero (parameter->getPlainValue());
    // Repaints only on a change of index, so values that round to the same item cost nothing.
    if (index != currentIndex)
    {
        currentIndex = index;
        repaint();
    }
}

void ParamRadio::parameterStateChanged (Parameter*) { setEnabled (! parameter->disabled); }
} // namespace QN
