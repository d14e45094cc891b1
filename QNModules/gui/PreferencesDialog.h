#pragma once
// The preferences dialog: three pages of family-wide settings. Every control
// writes its key at once, and every page reloads itself when a preference
// changes elsewhere in the process (another editor, the settings menu).
#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/SpinnerBox.h"
#include "QNModules/gui/StandardDialogWindow.h"
#include "QNModules/gui/TaskThread.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace QN
{
class PreferencesContent : public juce::PreferencesPanel
{
public:
    PreferencesContent();
    void paint (juce::Graphics&) override;
    juce::Component* createComponentForPage (const juce::String& pageName) override;
};

class PreferencesGeneralContent : public juce::Component,
                                  public UserPreferences::Listener
{
public:
    PreferencesGeneralContent();
    ~PreferencesGeneralContent() override;
    void resized() override;
    void preferencesChanged() override;

    juce::SharedResourcePointer<UserPreferences> preferences;
    std::unique_ptr<juce::ToggleButton> helpTooltips, rotaryDrag;
    std::unique_ptr<juce::ComboBox> valuePosition;
    std::unique_ptr<juce::Label> valuePositionLabel;
};

class PreferencesMetersContent : public juce::Component,
                                 public UserPreferences::Listener
{
public:
    PreferencesMetersContent();
    ~PreferencesMetersContent() override;
    void resized() override;
    void preferencesChanged() override;

    juce::SharedResourcePointer<UserPreferences> preferences;
    std::unique_ptr<juce::Label> vuLabel;
    std::unique_ptr<SpinnerBox> vuCalibration;
    std::unique_ptr<juce::Label> speedLabel;
    std::unique_ptr<juce::ComboBox> meterSpeed;
};

class PreferencesUpdatesContent : public juce::Component,
                                  public UserPreferences::Listener
{
public:
    /** Holding Alt while opening the list offers the private beta channel. */
    class ChannelComboBox : public juce::ComboBox
    {
    public:
        void showPopup() override;
        /** The Alt rule alone, for the given modifier keys. */
        void addPrivateBetaIfAsked (juce::ModifierKeys mods);
    };

    PreferencesUpdatesContent();
    ~PreferencesUpdatesContent() override;
    void resized() override;
    void preferencesChanged() override;
    void checkForUpdates();

    juce::SharedResourcePointer<UserPreferences> preferences;
    juce::SharedResourcePointer<UpdateManager> updateManager;
    std::unique_ptr<ChannelComboBox> channel;
    std::unique_ptr<juce::Label> channelLabel;
    std::unique_ptr<juce::TextButton> checkButton;
    std::unique_ptr<CheckUpdateTask> task;
};

class PreferencesDialog : public StandardDialogWindow
{
public:
    explicit PreferencesDialog (juce::Component* parent);
};

/** Opens the dialog modally (deleted when dismissed); the caller does not own it. */
PreferencesDialog* openPreferencesDialog (juce::Component* parent);
} // namespace QN
