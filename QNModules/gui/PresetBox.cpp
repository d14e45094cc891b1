/*
 * Shows the current preset between two arrows and offers the preset trees in a popup menu. The
 * manager's notifications rebuild the menu, set the selected id or start the scan state, which a
 * timer ends by polling. A choice travels the other way, from the asynchronous menu through
 * deliverResult() and presetChosen() to loadPreset(), and the selected id follows once the manager
 * reports the change. Menu ids double as preset numbers.
 */
#include "QNModules/gui/PresetBox.h"

#include "QNModules/gui/PresetToolbar.h"

namespace QN
{
//============================================================================== arrows
PresetArrowButton::PresetArrowButton (const juce::String& name, int directionToUse, juce::Colour colourToUse)
    : juce::Button (name), direction (directionToUse), colour (colourToUse)
{
    setWantsKeyboardFocus (false);
}

juce::Path PresetArrowButton::makeTriangle (int dir, int w, int h)
{
    juce::Path p;
    auto tri = [&p] (int x1, int y1, int x2, int y2, int x3, int y3) {
        p.addTriangle ((float) x1, (float) y1, (float) x2, (float) y2, (float) x3, (float) y3);
    };
    if (dir == 0 || dir == 2)
    {
        // The arrow is b deep and 2 * b tall, centred in the button. For 16 by 22, b = 4, x0 = 6
        // and y0 = 7, so the left arrow has its tip at (6, 11) and its back edge at x = 10.
        const int b = h / 5, x0 = (w - b) / 2, y0 = (h - 2 * b) / 2;
        if (dir == 0)
            tri (x0 + b, y0, x0 + b, y0 + 2 * b, x0, y0 + b);
        else
            tri (x0, y0, x0, y0 + 2 * b, x0 + b, y0 + b);
    }
    else
    {
        const int d = w / 5, b = 2 * d, x0 = (w - b) / 2, y0 = (h - d) / 2;
        if (dir == 1)
            tri (x0, y0 + d, x0 + b, y0 + d, x0 + b / 2, y0);
        else
            tri (x0, y0, x0 + b, y0, x0 + b / 2, y0 + d);
    }
    return p;
}

void PresetArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, juce::Colours::transparentBlack, highlighted, down);
    g.setColour (colour);
    g.fillPath (makeTriangle (direction, getWidth(), getHeight()));
}

//============================================================================== combo box
void PresetComboBox::LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                             int standardMenuItemHeight, int& idealWidth,
                                                             int& idealHeight)
{
    PluginLookAndFeel::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    // Both borders come off the box width, so the whole menu fits it: a box of 188 with a border
    // of 2 allows items of 184.
    idealWidth = juce::jmin (idealWidth, comboBox.getWidth() - 2 * getPopupMenuBorderSize());
}

PresetComboBox::PresetComboBox() : juce::ComboBox (juce::String())
{
    menuLookAndFeel = std::make_unique<LookAndFeel> (*this);
}

PresetComboBox::~PresetComboBox()
{
    // The root menu belongs to the base class and outlives the members here, so it has to let go
    // of the look-and-feel before that is deleted.
    getRootMenu()->setLookAndFeel (nullptr);
    menuLookAndFeel.reset();
}

bool PresetComboBox::updateTicks (juce::PopupMenu& menu, int selectedId)
{
    bool any = false;
    // The iterator stays on one level, since the recursion must report whether a submenu holds the
    // match. Each item is rewritten, which clears old ticks, and excluding id 0 keeps an empty
    // selection from ticking headers or separators.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
            item.isTicked = updateTicks (*item.subMenu, selectedId);
        else
            item.isTicked = item.itemID != 0 && item.itemID == selectedId;
        any = any || item.isTicked;
    }
    return any;
}

void PresetComboBox::showPopup()
{
    auto& menu = *getRootMenu();
    updateTicks (menu, getSelectedId());
    menu.setLookAndFeel (menuLookAndFeel.get());
    const int minWidth = juce::roundToInt ((float) getWidth() * juce::Component::getApproximateScaleFactorForComponent (this));
    auto options = juce::PopupMenu::Options().withTargetComponent (this).withItemThatMustBeVisible (getSelectedId())
                       .withMinimumWidth (minWidth).withMinimumNumColumns (1).withMaximumNumColumns (1);
    // The menu answers later, perhaps after the box is gone; the SafePointer is null then.
    juce::Component::SafePointer<PresetComboBox> safe (this);
    menu.showMenuAsync (options, [safe] (int result) {
        if (safe != nullptr)
            safe->deliverResult (result);
    });
}

void PresetComboBox::deliverResult (int result)
{
    // Also resets the base class's record of an open popup, which would otherwise stop the next
    // click from opening it.
    hidePopup();
    for (int i = presetListeners.size(); --i >= 0;)
        presetListeners[i]->presetChosen (result);
}

// Wheel events of the child label can arrive here as listener calls and also bubble up, so the
// check keeps one turn from being passed on twice.
void PresetComboBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel never steps through presets: it passes on to the parent (scrolling).
    if (e.eventComponent == this)
        juce::Component::mouseWheelMove (e, wheel);
}

//============================================================================== progress bar
void PresetProgressBar::paint (juce::Graphics& g)
{
    const int h = getHeight(), w = getWidth();
    if (h <= 0 || w <= 0)
        return;
    const auto t = (int) juce::Time::getMillisecondCounter();
    // Moves the pattern left one pixel every 15 ms. The offset wraps at 2 * h, the distance
    // between stripes, so no jump shows: at h = 22 it repeats after 44 steps, or 660 ms.
    const int x0 = -(int) (((juce::uint32) t / 15u) % (juce::uint32) (2 * h));
    juce::Path stripes;
    for (int x = x0; x < w + 2 * h; x += 2 * h)
    {
        stripes.startNewSubPath ((float) x, 0.0f);
        stripes.lineTo ((float) (x + h), 0.0f);
        stripes.lineTo ((float) x, (float) h);
        stripes.lineTo ((float) (x - h), (float) h);
        stripes.closeSubPath();
    }
    juce::Image fill (juce::Image::ARGB, w, h, false);
    fill.clear (fill.getBounds(), juce::Colour (PresetBox::baseTextColour));
    g.setTiledImageFill (fill, 0, 0, 0.1f);
    g.fillPath (stripes);
    // Requests the next frame; the animation has no timer and stops once the bar is hidden.
    repaint();
}

//============================================================================== box
PresetBox::PresetBox (PresetManager* presets) : presetManager (presets)
{
    prev.setConnectedEdges (juce::Button::ConnectedOnRight);
    prev.onClick = [this] { presetManager->loadPreviousPreset(); };
    addAndMakeVisible (prev);
    next.setConnectedEdges (juce::Button::ConnectedOnLeft);
    next.onClick = [this] { presetManager->loadNextPreset(); };
    addAndMakeVisible (next);

    comboBox.setWantsKeyboardFocus (false);
    comboBox.setEditableText (false);
    comboBox.setTextWhenNothingSelected ("No preset");
    comboBox.setJustificationType (juce::Justification::centred);
    comboBox.addPresetListener (this);
    addAndMakeVisible (comboBox);
    addChildComponent (progressBar);

    presetManager->addListener (this);
    // A scan already under way may have announced its start before this box was listening, so the
    // state is entered by hand.
    if (presetManager->isScanning())
    {
        presetScanStarted();
    }
    else
    {
        presetListChanged();
        comboBox.setSelectedId (currentIndex(), juce::dontSendNotification);
        updateTextColour();
    }
    setSize (220, 22);
}

PresetBox::~PresetBox()
{
    presetManager->removeListener (this);
    comboBox.removePresetListener (this);
    juce::PopupMenu::dismissAllActiveMenus();
}

int PresetBox::currentIndex() const
{
    return presetManager->currentPresetIndex[presetManager->currentWorkspace.load()].load();
}

void PresetBox::resized()
{
    juce::FlexBox row;
    row.items.add (juce::FlexItem (prev).withWidth (16.0f));
    row.items.add (juce::FlexItem (comboBox).withFlex (1.0f));
    row.items.add (juce::FlexItem (next).withWidth (16.0f));
    row.performLayout (getLocalBounds());
    progressBar.setBounds (comboBox.getBounds());
}

void PresetBox::presetScanStarted()
{
    comboBox.setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    prev.setEnabled (false);
    next.setEnabled (false);
    comboBox.setEnabled (false);
    progressBar.setVisible (true);
    startTimer (500);
}

void PresetBox::presetScanFinished()
{
    // While the timer runs, its next tick ends the scan state, so even a scan of 100 ms shows the
    // bar for about 500 ms.
    if (! isTimerRunning())
        timerCallback();
}

void PresetBox::timerCallback()
{
    if (presetManager->isScanning())
        return;
    stopTimer();
    progressBar.setVisible (false);
    prev.setEnabled (true);
    next.setEnabled (true);
    comboBox.setEnabled (true);
    // Has to follow setEnabled(), since the colour depends on it.
    updateTextColour();
}

void PresetBox::presetListChanged()
{
    comboBox.clear (juce::dontSendNotification);
    auto& menu = *comboBox.getRootMenu();
    // A negative id cannot clash with a preset number, and presetChosen() ignores it, as it does
    // the 0 of a menu closed without a choice.
    menu.addCustomItem (-1, std::make_unique<PresetToolbar> (presetManager, &comboBox), nullptr, {});
    menu.addSeparator();

    // One counter runs through both trees and only presets use up a number: two factory presets in
    // a folder get 1 and 2, the first user preset 3. The manager's indices must follow the same
    // order.
    int runningId = 1;
    const auto& factory = *presetManager->factoryPresets;
    const auto& user = *presetManager->userPresets;
    if (! factory.children.isEmpty())
    {
        menu.addSectionHeader ("Factory Presets");
        for (auto* child : factory.children)
            addNodeToMenu (menu, *child, runningId);
    }
    // An empty user section is left out when there are factory presets; with neither, a disabled
    // "Empty" entry appears.
    if (user.children.isEmpty() && ! factory.children.isEmpty())
        return;
    menu.addSectionHeader ("User Presets");
    for (auto* child : user.children)
        addNodeToMenu (menu, *child, runningId);
    if (user.children.isEmpty())
        menu.addItem (runningId, "Empty", false, false);
}

void PresetBox::addNodeToMenu (juce::PopupMenu& menu, const PresetManager::PresetNode& node, int& runningId)
{
    if (! node.isFolder)
    {
        menu.addItem (runningId++, node.file.getFileNameWithoutExtension(), true, false);
        return;
    }
    juce::PopupMenu sub;
    for (auto* child : node.children)
        addNodeToMenu (sub, *child, runningId);
    // A folder without presets at any depth is dropped, because its empty subfolders were never
    // added to sub.
    bool hasItem = false;
    for (juce::PopupMenu::MenuItemIterator it (sub, false); it.next();)
        hasItem = hasItem || ! it.getItem().isSeparator;
    if (hasItem)
        menu.addSubMenu (node.file.getFileNameWithoutExtension(), sub);
}

void PresetBox::currentPresetChanged()
{
    // Index 0 selects nothing, so the box shows "No preset".
    comboBox.setSelectedId (currentIndex(), juce::dontSendNotification);
    updateTextColour();
}

void PresetBox::presetChosen (int result)
{
    if (result > 0)
        presetManager->loadPreset (result);
}

void PresetBox::updateTextColour()
{
    juce::Colour colour (baseTextColour);
    const int ws = presetManager->currentWorkspace.load();
    // Disabled wins, hiding the name under the progress bar. Half alpha needs an index above 0, so
    // "No preset" stays opaque even when the workspace is marked as edited.
    if (! comboBox.isEnabled())
        colour = juce::Colours::transparentBlack;
    else if (presetManager->presetEdited[ws].load() && presetManager->currentPresetIndex[ws].load() > 0)
        colour = colour.withAlpha ((juce::uint8) 0x80);
    comboBox.setColour (juce::ComboBox::textColourId, colour);
}
} // namespace QN
