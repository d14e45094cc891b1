#pragma once
// The mix-in of every parameter-bound widget: follows the parameter's value,
// enablement and host highlight, writes edits back as widget edits, resets to
// the default on an Alt-click, shows help tooltips, and can own a value popup
// that shows the value next to the control and accepts typed values.
#include "QNModules/core/Parameter.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/HostKeyboardFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace QN
{
class ParameterPopupLookAndFeel;

class ParamComponent : public Parameter::Listener,
                       public UserPreferences::Listener
{
public:
    class Popup;

    explicit ParamComponent (Parameter* parameterToUse);
    ~ParamComponent() override;

    /** Gives the widget its value popup (once; later calls do nothing). */
    void createPopup();

    /** The area of the widget that the value popup and help tooltip are
        placed against, in the widget's own coordinates. */
    virtual juce::Rectangle<int> getPopupArea();

    /** Sets the tooltip to the parameter's help text while the preference
        "showHelpTooltips" is on. Widgets that react to more preferences call
        this first. */
    void preferencesChanged() override;

    void controlHighlightChanged (Parameter*, bool, juce::Colour) override {}
    void parameterStateChanged (Parameter*) override {}

    /** Call first thing in mouseDown: an Alt-only press on an enabled widget
        resets the parameter to its default (as a widget edit) and returns
        true. */
    bool handleResetClick (const juce::MouseEvent& event);

    Parameter* getParameter() const noexcept { return parameter; }
    Popup* getPopup() const noexcept { return popup.get(); }
    bool wasResetClickHandled() const noexcept { return resetClickHandled; }

    /** Stores a normalised value as a widget edit when it differs from the
        current one (the edit protocol of every widget). */
    void writeNormalisedValue (float normalised);

    /** The widget as a component (the mix-in is never used alone). */
    juce::Component* asComponent() { return dynamic_cast<juce::Component*> (this); }

protected:
    std::unique_ptr<Popup> popup;
    Parameter* parameter = nullptr;
    bool resetClickHandled = false;
    juce::SharedResourcePointer<UserPreferences> preferences;
    /** Clicks on a widget of an editor inside a host's window leave the keys to the host. */
    juce::SharedResourcePointer<HostKeyboardFocus> hostKeyboardFocus;

    JUCE_DECLARE_NON_COPYABLE (ParamComponent)
};

/** The value popup: a small floating label that shows the parameter's text
    while the pointer is over its widget or for 2 s after a value change, and
    turns into a text field on a double-click. */
class ParamComponent::Popup : public juce::Label,
                              public Parameter::Listener,
                              public juce::Timer,
                              public UserPreferences::Listener
{
public:
    Popup (Parameter* parameterToUse, juce::Component* ownerComponent, juce::Component* parentComponent = nullptr);
    ~Popup() override;

    void updatePosition();
    void updateVisibility();

    /** Text colour for a host highlight colour (other colours unchanged). */
    static juce::Colour mapHighlightColour (juce::Colour hostColour, juce::Colour normal);

    //============================================================================== Label
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
    void editorShown (juce::TextEditor*) override;
    void editorAboutToBeHidden (juce::TextEditor*) override;

    //============================================================================== mouse (the owner's events)
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    float getDesktopScaleFactor() const override;

    //============================================================================== listeners
    void controlHighlightChanged (Parameter*, bool highlighted, juce::Colour colour) override;
    void parameterValueChanged (Parameter*, int changeKind) override;
    void preferencesChanged() override;
    void timerCallback() override;

    int getPosition() const noexcept { return position; }

private:
    void show();
    void hide();

    Parameter* parameter;
    juce::Component* owner;
    int position = 3;
    juce::SharedResourcePointer<UserPreferences> preferences;
    juce::SharedResourcePointer<ParameterPopupLookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Popup)
};

/** True when windows can be put on the desktop (false in headless runs). */
bool isDesktopAvailable();
} // namespace QN
