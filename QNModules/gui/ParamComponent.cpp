/*
 * Binds a widget to one parameter and gives it an optional floating label that shows the value and
 * accepts typed text. News from the parameter arrives through listener callbacks, while edits are
 * constrained first and sent only when they differ from the stored value. The widget and its popup
 * register separately with the parameter and the preferences, and the popup also listens to its
 * owner's mouse. A running timer, the pointer over the owner or an open text field keeps the popup
 * up. The widget is found by a cast, so createPopup works only once the widget's own constructor
 * has begun.
 */
#include "QNModules/gui/ParamComponent.h"

#include "QNModules/gui/LookAndFeels.h"

#include <cmath>
#include <limits>

namespace QN
{
namespace
{
constexpr int popupShowMilliseconds = 2000;
constexpr int popupGap = 10;
/** Window style of the popup: temporary, with a drop shadow. */
constexpr int popupWindowFlags = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow;

// Exact comparison without a tolerance, so even the smallest change counts.
bool differs (float a, float b) { return a != b; }

bool onlyAltHeld (const juce::ModifierKeys& mods)
{
    // The modifiers of a press also carry the mouse button flag, which has to go before the
    // comparison. Testing for equality means that Alt with Shift or Ctrl does not match.
    return mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::altModifier);
}
} // namespace

bool isDesktopAvailable()
{
    // Without a display (headless tests, servers) no window can be created.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
           && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

//============================================================================== ParamComponent
ParamComponent::ParamComponent (Parameter* parameterToUse) : parameter (parameterToUse)
{
    jassert (parameter != nullptr);
    parameter->addListener (this);
    preferences->addListener (this);
    preferencesChanged();
}

ParamComponent::~ParamComponent()
{
    parameter->removeListener (this);
    preferences->removeListener (this);
    // The popup takes itself off the owner's mouse listeners, so it has to go while the owner
    // still exists. A widget that lists its JUCE component before this class as a base keeps that
    // component alive until this destructor is done.
    popup.reset();
}

void ParamComponent::createPopup()
{
    if (popup != nullptr)
        return;
    if (auto* component = asComponent())
        popup = std::make_unique<Popup> (parameter, component, nullptr);
}

juce::Rectangle<int> ParamComponent::getPopupArea()
{
    if (auto* component = asComponent())
        return component->getLocalBounds();
    return {};
}

void ParamComponent::preferencesChanged()
{
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (this))
    {
        const bool show = preferences->getBoolValue ("showHelpTooltips", true);
        client->setTooltip (show ? parameter->helpText : juce::String());
    }
}

bool ParamComponent::handleResetClick (const juce::MouseEvent& event)
{
    // Cleared on each press, so the drag and release that follow can tell from the flag whether
    // this press was a reset.
    resetClickHandled = false;
    auto* component = asComponent();
    if (component == nullptr || ! component->isEnabled())
        return false;
    if (! onlyAltHeld (event.mods))
        return false;
    writeNormalisedValue (parameter->getDefaultValue());
    resetClickHandled = true;
    return true;
}

void ParamComponent::writeNormalisedValue (float normalised)
{
    // Constraining comes before the comparison: a movement that ends on the value already stored
    // sends nothing.
    const float v = parameter->constrainNormalisedValue (normalised);
    if (differs (v, parameter->getValue()))
        parameter->setNormalisedValue (v, Parameter::userEdit);
}

//============================================================================== Popup
ParamComponent::Popup::Popup (Parameter* parameterToUse, juce::Component* ownerComponent, juce::Component* parentComponent)
    : juce::Label (parameterToUse->getName (1024) + "_Popup", {}),
      parameter (parameterToUse),
      owner (ownerComponent)
{
    setAlwaysOnTop (true);
    setOpaque (false);
    // Clicks on the label itself do not open the editor, only showEditor does. The last argument
    // discards unfinished text when the focus is lost.
    setEditable (false, false, true);
    setWantsKeyboardFocus (false);
    // The label is sized to its text plus 10 pixels; a border of 3 on each
    // side keeps the text from being cut by a rounding pixel.
    setBorderSize ({ 1, 3, 1, 3 });
    setLookAndFeel (&lookAndFeel.get());
    if (parentComponent != nullptr)
        parentComponent->addChildComponent (this);

    parameter->addListener (this);
    // Fills in the text and size at once. Passing restore keeps the timer from starting, so
    // building the popup does not show it.
    parameterValueChanged (parameter, Parameter::restore);

    owner->addMouseListener (this, false);

    setWantsKeyboardFocus (false);
    preferences->addListener (this);
    position = preferences->getIntValue ("valueTooltipPosition", 3);
    if (isVisible())
        updatePosition();
}

ParamComponent::Popup::~Popup()
{
    stopTimer();
    owner->removeMouseListener (this);
    preferences->removeListener (this);
    parameter->removeListener (this);
    if (isOnDesktop())
        removeFromDesktop();
    // The base label outlives the lookAndFeel member, so its pointer has to be cleared first.
    setLookAndFeel (nullptr);
}

// The match is on the exact ARGB value, alpha included: 0xFFFF0000 gives the lighter 0xFFFF3535,
// while 0xFFFE0000 gives back normal.
juce::Colour ParamComponent::Popup::mapHighlightColour (juce::Colour hostColour, juce::Colour normal)
{
    switch (hostColour.getARGB())
    {
        case 0xFFFF0000: return juce::Colour (0xFFFF3535);
        case 0xFF0000FF: return juce::Colour (0xFF57CEFF);
        case 0xFF008000: return juce::Colour (0xFF9CFF52);
        case 0xFFFFFF00: return juce::Colour (0xFFFFFF50);
        default: return normal;
    }
}

void ParamComponent::Popup::controlHighlightChanged (Parameter*, bool highlighted, juce::Colour colour)
{
    const auto normal = lookAndFeel->findColour (juce::Label::textColourId);
    setColour (juce::Label::textColourId, highlighted ? mapHighlightColour (colour, findColour (juce::Label::textColourId)) : normal);
}

void ParamComponent::Popup::parameterValueChanged (Parameter*, int changeKind)
{
    const auto text = parameter->getText (parameter->getValue(), std::numeric_limits<int>::max());
    if (text != getText())
    {
        const auto font = lookAndFeel->getLabelFont (*this);
        // Text 30.2 pixels wide gives a label of 31 + 10 = 41 pixels.
        const int w = (int) std::ceil (font.getStringWidthFloat (text)) + 10;
        const int h = (int) font.getHeight() + 6;
        setBounds (getX(), getY(), w, h);
        setText (text, juce::dontSendNotification);
    }
    // A restored value refreshes the text but does not bring up a hidden popup; other kinds of
    // change restart the two seconds.
    if (changeKind != Parameter::restore)
        startTimer (popupShowMilliseconds);
    // show also repositions the popup, which centres it again after its width has changed.
    if (isTimerRunning() || isOnDesktop())
        show();
}

void ParamComponent::Popup::show()
{
    updatePosition();
    setVisible (true);
    if (getParentComponent() == nullptr && ! isOnDesktop() && isDesktopAvailable())
        addToDesktop (popupWindowFlags);
}

void ParamComponent::Popup::hide()
{
    if (isOnDesktop())
        removeFromDesktop();
    setVisible (false);
}

void ParamComponent::Popup::updateVisibility()
{
    // A disabled parameter or owner overrules the three reasons to stay visible.
    const bool wanted = ! parameter->disabled && owner->isEnabled()
                        && (isTimerRunning() || owner->isMouseOver (false) || isBeingEdited());
    if (wanted == isVisible())
        return;
    if (wanted)
        show();
    else
        hide();
}

void ParamComponent::Popup::updatePosition()
{
    auto* widget = dynamic_cast<ParamComponent*> (owner);
    // Screen coordinates suit a popup that is its own window; one inside a parent needs them
    // converted to the parent's.
    auto anchor = owner->localAreaToGlobal (widget != nullptr ? widget->getPopupArea() : owner->getLocalBounds());
    auto* parent = getParentComponent();
    if (parent != nullptr)
        anchor = parent->getLocalArea (nullptr, anchor);

    const int w = getWidth(), h = getHeight();
    int x = anchor.getX() + anchor.getWidth() / 2 - w / 2;
    int y = anchor.getY() + anchor.getHeight() / 2 - h / 2;
    // For an anchor at 100, 100 of 40 x 40 and a popup of 30 x 20, position 3 gives x = 105, y =
    // 150 and position 0 gives x = 60, y = 110. Other values leave it centred on the anchor.
    switch (position)
    {
        case 0: x = anchor.getX() - w - popupGap; break;
        case 1: y = anchor.getY() - h - popupGap; break;
        case 2: x = anchor.getRight() + popupGap; break;
        case 3: y = anchor.getBottom() + popupGap; break;
        default: break;
    }

    // With neither a parent nor a display, the limits become the popup's own rectangle and the
    // clamping changes nothing.
    juce::Rectangle<int> limits;
    if (parent != nullptr)
        limits = parent->getLocalBounds();
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (owner->getScreenBounds()))
        limits = display->userArea;
    else
        limits = { x, y, w, h };

    // With limits from 0 to 200 and a width of 30, x stays within 0 to 170. A popup wider than the
    // limits is pinned to their left edge.
    x = x < limits.getX() ? limits.getX() : juce::jmin (x, limits.getX() + juce::jmax (0, limits.getWidth() - w));
    y = y < limits.getY() ? limits.getY() : juce::jmin (y, limits.getY() + juce::jmax (0, limits.getHeight() - h));
    setBounds (x, y, w, h);
}

void ParamComponent::Popup::timerCallback()
{
    // Has to come first: updateVisibility counts a running timer as a reason to stay visible.
    stopTimer();
    updateVisibility();
}

void ParamComponent::Popup::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == owner)
        updateVisibility();
}

void ParamComponent::Popup::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == owner)
        updateVisibility();
}

void ParamComponent::Popup::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent != owner || e.mouseWasDraggedSinceMouseDown())
        return;
    // The popup has to be on screen before its text field can take the keyboard focus.
    updateVisibility();
    if (! parameter->isDiscrete() && ! parameter->disabled && ! isBeingEdited())
        showEditor();
}

float ParamComponent::Popup::getDesktopScaleFactor() const
{
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

juce::TextEditor* ParamComponent::Popup::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    editor->setBorder ({ 0, 0, 0, 0 });
    const auto font = editor->getFont();
    // The indents centre the text: a label 41 pixels wide with 31 pixels of text gets a left
    // indent of 5.
    const int left = (getWidth() - (int) std::ceil (font.getStringWidthFloat (getText()))) / 2;
    const int top = (int) (((float) getHeight() - font.getHeight()) / 2.0f);
    editor->setIndents (left, top);
    editor->setPopupMenuEnabled (false);
    // Five characters at most, so "-12.5" fits and a unit cannot be typed. The editor owns the
    // filter.
    editor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (5, "+-.0123456789"), true);
    return editor;
}

void ParamComponent::Popup::editorShown (juce::TextEditor*)
{
    parameter->beginChangeGesture();
}

void ParamComponent::Popup::editorAboutToBeHidden (juce::TextEditor*)
{
    parameter->endChangeGesture();
    hide();
}

void ParamComponent::Popup::textWasEdited()
{
    const float v = parameter->constrainNormalisedValue (parameter->getValueForText (getText()));
    if (differs (v, parameter->getValue()))
        parameter->setNormalisedValue (v, Parameter::userEdit);
    // Runs even when the value did not change, so the typed text gives way to the parameter's own
    // wording.
    parameterValueChanged (parameter, Parameter::userEdit);
}

void ParamComponent::Popup::preferencesChanged()
{
    position = preferences->getIntValue ("valueTooltipPosition", 3);
    if (isVisible())
        updatePosition();
}
} // namespace QN
