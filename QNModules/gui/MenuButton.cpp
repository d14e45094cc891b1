/*
 * Turns a click on the settings button into a popup menu and runs the entry chosen from it. A
 * click switches the toggle on and clicked() shows a freshly built menu without waiting for it;
 * the menu's callback switches the toggle off again. That callback and the entries that need the
 * button hold a SafePointer, since the button can be deleted while the menu is open. The cached
 * update flag, kept in step with the shared update manager by change messages, decides the dot,
 * the update entry's text and whether that entry opens a page or starts a check.
 */
#include "QNModules/gui/MenuButton.h"

#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/AboutDialog.h"
#include "QNModules/gui/DesktopServices.h"
#include "QNModules/gui/PreferencesDialog.h"
#include "QNModules/gui/StandaloneWindow.h"
#include "QNModules/gui/TaskThread.h"
#include "resources/art/ArtData.h"

namespace QN
{
void openUserManual()
{
    auto& services = getDesktopServices();
    const auto manual = getManualFile();
    if (manual.existsAsFile() && isSafeManualFile (manual))
        services.openDocument (manual);
    else
        services.openUrl (getManualLink());
}

MenuButton::MenuButton (const AboutInfo& aboutInfo)
    : juce::ImageButton ("Settings"), about (aboutInfo)
{
    auto image = juce::ImageCache::getFromMemory (Art::menuButton_png, Art::menuButton_pngSize);
    icon = std::make_unique<ImageSprite> (image, 2, 2, false);
    const int fw = icon->getFrameWidth(), fh = icon->getFrameHeight();
    const auto normal = icon->getFrame (0, fw, fh);
    const auto down = icon->getFrame (1, fw, fh);
    // The button keeps its own size and scales the images to it; the last 0.0f is the alpha
    // threshold, so transparent pixels take clicks too.
    setImages (false, true, true, normal, 1.0f, {}, normal, 1.0f, {}, down, 1.0f, {}, 0.0f);
    // Half the frame in each direction: a 48 x 40 frame gives a 24 x 20 button.
    setSize (fw / 2, fh / 2);
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    updateManager->addChangeListener (this);
    // Messages report later changes only, so a state the manager already knows is read here.
    updateAvailable = updateManager->isUpdateAvailable();
}

MenuButton::~MenuButton()
{
    // A dialog that was closed before has left a null pointer, and deleting null does nothing.
    delete aboutDialog.getComponent();
    delete preferencesDialog.getComponent();
    // The manager is shared and can outlive this button, so it must not keep a pointer to it.
    updateManager->removeChangeListener (this);
    juce::PopupMenu::dismissAllActiveMenus();
    // A check still waiting inside launch() (the editor closed meanwhile) deletes itself
    // once it returns; it is never deleted under its own feet.
    if (task != nullptr && task->isLaunching())
        task.release()->deleteWhenFinished();
    task.reset();
    icon.reset();
}

void MenuButton::clicked()
{
    // The click has already flipped the toggle, so off means there is no menu to open.
    if (! getToggleState())
        return;
    auto menu = createMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    juce::Component::SafePointer<MenuButton> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int) {
        // dontSendNotification keeps this from calling clicked() again.
        if (safe != nullptr)
            safe->setToggleState (false, juce::dontSendNotification);
    });
}

void MenuButton::paint (juce::Graphics& g)
{
    juce::ImageButton::paint (g);
    if (updateAvailable)
    {
        // 0xF5A623 carries no alpha byte and is fully transparent until withAlpha() sets one.
        g.setColour (juce::Colour (0xF5A623).withAlpha ((juce::uint8) (isEnabled() ? 0xFF : 0x80)));
        g.fillEllipse (1.0f, 1.0f, 8.0f, 8.0f);
    }
}

void MenuButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const bool now = updateManager->isUpdateAvailable();
    if (now != updateAvailable)
    {
        updateAvailable = now;
        repaint();
    }
}

juce::Component* MenuButton::findEditor()
{
    return findParentComponentOfClass<juce::AudioProcessorEditor>();
}

juce::PopupMenu MenuButton::createMenu()
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<MenuButton> safe (this);

    menu.addItem ("Open User Manual", [] { openUserManual(); });
    menu.addItem ("Online Support", [] { getDesktopServices().openUrl (getSupportLink()); });
    menu.addSeparator();

    auto* processor = about.processor != nullptr ? static_cast<juce::AudioProcessor*> (about.processor) : nullptr;
    if (processor != nullptr && processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        const bool midi = processor->acceptsMidi() || processor->producesMidi();
        menu.addItem (juce::String ("Audio") + (midi ? "/MIDI" : "") + " Settings...", [] {
            if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
                return;
            showStandaloneAudioSettings();
        });
    }

    menu.addItem ("Preferences...", [safe] { if (safe != nullptr) safe->openPreferences(); });

    juce::SharedResourcePointer<UserPreferences> preferences;
    const int current = preferences->getIntValue ("scale", 100);
    juce::PopupMenu scaleMenu;
    for (int percent : scales)
    {
        juce::PopupMenu::Item item (juce::String (percent) + "%");
        // A stored 150 ticks "150%"; a value outside the list, such as 110, ticks nothing.
        item.setTicked (percent == current);
        // Each item keeps the preferences alive for as long as the menu exists.
        item.setAction ([preferences, percent]() mutable { preferences->setValue ("scale", percent); });
        scaleMenu.addItem (std::move (item));
    }
    menu.addSubMenu ("Scale", scaleMenu);

    if (onCreateMenu)
        onCreateMenu (menu);

    menu.addSeparator();
    juce::PopupMenu::Item update (updateAvailable ? "Update Available" : "Check for Updates");
    if (updateAvailable)
        update.setColour (juce::Colour (0xFFF5A623));
    // The flag is read again when the entry runs, so it can have changed since the text was
    // chosen.
    update.setAction ([safe] { if (safe != nullptr) safe->launchUpdateCheck(); });
    menu.addItem (std::move (update));
    menu.addItem ("About", [safe] { if (safe != nullptr) safe->openAbout(); });
    return menu;
}

void MenuButton::openPreferences()
{
    preferencesDialog = launchModalDialog (new PreferencesDialog (findEditor()));
}

void MenuButton::openAbout()
{
    aboutDialog = launchModalDialog (new AboutDialog (about, findEditor()));
}

void MenuButton::launchUpdateCheck()
{
    if (updateAvailable)
    {
        // When the manager returns no info, nothing opens and no check is started either.
        if (auto info = updateManager->getUpdateInfo())
            getDesktopServices().openUrl (info->url);
        return;
    }
    // Replacing the task now would destroy it while its launch() is still running.
    if (task != nullptr && task->isLaunching())
        return;
    auto* top = getTopLevelComponent();
    task.reset();
    task = std::make_unique<CheckUpdateTask> ("Checking for updates...", top,
                                              (UpdateChannel) getPreferredUpdateChannel());
    task->launch(); // returns once the outcome was shown; `this` may be gone by then
}
} // namespace QN
