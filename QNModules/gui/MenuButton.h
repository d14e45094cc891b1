#pragma once
// The settings button at the left end of the top bar: its menu holds the user
// manual, support, the standalone application's audio settings, preferences,
// editor scale, the update check and the About box. An orange dot marks it
// while the update manager knows of an available update.
#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/gui/AboutInfo.h"
#include "QNModules/gui/ImageSprite.h"
#include "QNModules/gui/StandardDialogWindow.h"

#include <functional>
#include <memory>

namespace QN
{
class CheckUpdateTask;

class MenuButton : public juce::ImageButton,
                   public juce::ChangeListener
{
public:
    explicit MenuButton (const AboutInfo& about);
    ~MenuButton() override;

    /** Lets an editor add items (after "Scale"). */
    std::function<void (juce::PopupMenu&)> onCreateMenu;

    void clicked() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** A new settings menu, built from the current state. */
    juce::PopupMenu createMenu();

    /** The update item: opens the download page of a known update, otherwise runs a
        check on the task thread behind the task window. */
    void launchUpdateCheck();

    void openPreferences();
    void openAbout();

    bool isUpdateAvailable() const noexcept { return updateAvailable; }
    juce::Component* getAboutDialog() const { return aboutDialog.getComponent(); }
    juce::Component* getPreferencesDialog() const { return preferencesDialog.getComponent(); }
    CheckUpdateTask* getTask() const noexcept { return task.get(); }
    const AboutInfo& getAboutInfo() const noexcept { return about; }

    /** The scale items' percentages. */
    static constexpr int scales[] = { 100, 125, 150, 175, 200 };

private:
    juce::Component* findEditor();

    juce::SharedResourcePointer<UpdateManager> updateManager;
    juce::Component::SafePointer<StandardDialogWindow> aboutDialog, preferencesDialog;
    AboutInfo about;
    bool updateAvailable = false;
    std::unique_ptr<ImageSprite> icon;
    std::unique_ptr<CheckUpdateTask> task;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuButton)
};

/** The action behind "Open User Manual": the manual file when it is a real PDF document,
    otherwise the manual link in the browser. */
void openUserManual();
} // namespace QN
