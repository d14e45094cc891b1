/*
 * Draws and runs a row of icon buttons inside a combo box's popup menu and passes their clicks to
 * the preset manager. The constructor registers the row with the manager, the buttons and the
 * combo box. A manager notification refreshes which buttons are enabled, and a 50 ms timer sets
 * the hover flag that drawImageButton reads. A click closes the menu first and then acts on the
 * manager. When the combo box is deleted, detach drops both pointers, so callbacks that can still
 * arrive test for null first.
 */
#include "QNModules/gui/PresetToolbar.h"

#include "QNModules/gui/DesktopServices.h"
#include "resources/art/ArtData.h"

namespace QN
{
//============================================================================== look and feel
void PresetToolbar::ButtonLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int x, int y, int w,
                                                        int h, const juce::Colour& overlayColour, float opacity,
                                                        juce::ImageButton& button)
{
    // Other image buttons draw nothing here, because the hover flag exists only in
    // HoverableImageButton.
    auto* hoverable = dynamic_cast<HoverableImageButton*> (&button);
    if (hoverable == nullptr)
        return;
    // A disabled button is drawn at 0.3 of its opacity and gets no hover background, even with the
    // pointer over it.
    if (! button.isEnabled())
        opacity *= 0.3f;
    else if (hoverable->isHovered())
    {
        auto* parent = button.getParentComponent();
        g.setColour (parent != nullptr ? parent->findColour (juce::PopupMenu::highlightedBackgroundColourId)
                                       : findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle ((float) x, (float) y, (float) w, (float) h, 1.5f);
    }
    if (image == nullptr || ! image->isValid())
        return;
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (image->getBounds().toFloat(),
                                                   juce::Rectangle<int> (x, y, w, h).toFloat());
    g.setColour (overlayColour.withMultipliedAlpha (opacity));
    g.drawImageTransformed (*image, placement, true); // the glyph is a mask in the overlay colour
}

//============================================================================== button
PresetToolbar::HoverableImageButton::HoverableImageButton (const juce::Image& icon) : juce::ImageButton (juce::String())
{
    // The look and feel is set first, since findColour below looks the colours up through it. They
    // are read once, so a later colour change does not reach a button already built.
    setLookAndFeel (&lookAndFeel.get());
    const auto text = findColour (juce::PopupMenu::textColourId);
    const auto highlighted = findColour (juce::PopupMenu::highlightedTextColourId);
    // The text alpha goes in as the image opacity and the overlay colour is made opaque, because
    // drawImageButton multiplies the two: an alpha of 0.8 gives 1.0 * 0.8, where passing it in
    // both would give 0.64. The final 0.0 makes the whole rectangle clickable, transparent pixels
    // included.
    setImages (false, true, true, icon, text.getFloatAlpha(), text.withAlpha (1.0f), icon,
               highlighted.getFloatAlpha(), highlighted.withAlpha (1.0f), icon, highlighted.getFloatAlpha(),
               highlighted.withAlpha (1.0f), 0.0f);
}

// Lets go of the look and feel before the shared pointer member releases what may be its last
// reference.
PresetToolbar::HoverableImageButton::~HoverableImageButton() { setLookAndFeel (nullptr); }

void PresetToolbar::HoverableImageButton::setHovered (bool shouldBeHovered)
{
    // The timer gets here about 20 times a second for each button while the menu is open, so only
    // a real change repaints.
    if (hovered != shouldBeHovered)
    {
        hovered = shouldBeHovered;
        repaint();
    }
}

void PresetToolbar::HoverableImageButton::updateHovered (juce::Point<int> screenPoint)
{
    setHovered (getScreenBounds().contains (screenPoint));
}

//============================================================================== toolbar
PresetToolbar::PresetToolbar (PresetManager* presets, juce::ComboBox* box)
    : juce::PopupMenu::CustomComponent (false), presetManager (presets), comboBox (box)
{
    // Same order as ButtonIndex, since the loop gives icon i to button i.
    const std::pair<const unsigned char*, int> icons[numButtons] = {
        { Art::toolbarSave_png, Art::toolbarSave_pngSize },       { Art::toolbarSaveAs_png, Art::toolbarSaveAs_pngSize },
        { Art::toolbarRefresh_png, Art::toolbarRefresh_pngSize }, { Art::toolbarReveal_png, Art::toolbarReveal_pngSize },
        { Art::toolbarReset_png, Art::toolbarReset_pngSize }
    };
    for (int i = 0; i < numButtons; ++i)
    {
        buttons[i] = std::make_unique<HoverableImageButton> (
            juce::ImageCache::getFromMemory (icons[i].first, icons[i].second));
        buttons[i]->addListener (this);
        buttons[i]->setWantsKeyboardFocus (false);
        addAndMakeVisible (*buttons[i]);
    }
    // The manager is used unchecked here and must not be null, while the combo box may be.
    presetManager->addListener (this);
    if (comboBox != nullptr)
        comboBox->addComponentListener (this);
    currentPresetChanged();
    startTimer (50);
}

PresetToolbar::~PresetToolbar()
{
    // Stops the timer and leaves the listener lists before the buttons go, so no callback meets an
    // empty button pointer.
    detach();
    for (auto& b : buttons)
        b.reset();
}

void PresetToolbar::componentBeingDeleted (juce::Component& component)
{
    if (&component == comboBox)
        detach();
}

// Can run twice, from componentBeingDeleted and again from the destructor: the second call finds
// both pointers null and removes nothing.
void PresetToolbar::detach()
{
    stopTimer();
    if (comboBox != nullptr)
        comboBox->removeComponentListener (this);
    if (presetManager != nullptr)
        presetManager->removeListener (this);
    comboBox = nullptr;
    presetManager = nullptr;
}

void PresetToolbar::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = numButtons * buttonSize;
    idealHeight = buttonSize;
}

void PresetToolbar::resized()
{
    // Spreads the spare width over the 4 gaps between the 5 buttons. At width 220 the spare is 220
    // - 180 = 40, so the step is 36 + 10 = 46 and the buttons start at 0, 46, 92, 138 and 184, the
    // last ending at 220.
    const float step = (float) buttonSize + (float) (getWidth() - numButtons * buttonSize) / 4.0f;
    float x = 0.0f;
    for (auto& b : buttons)
    {
        b->setBounds ((int) x, 0, buttonSize, buttonSize);
        x += step;
    }
}

void PresetToolbar::currentPresetChanged()
{
    if (presetManager == nullptr)
        return;
    const int ws = presetManager->currentWorkspace.load();
    const int a = presetManager->currentPresetIndex[ws].load();
    const bool e = presetManager->presetEdited[ws].load();
    const bool r = presetManager->isCurrentPresetReadOnly();
    // With index 3, edited and writable, all five are enabled; with index 0 and no edits, only
    // Refresh and Reveal are.
    buttons[save]->setEnabled (a != 0 && e && ! r);
    buttons[saveAs]->setEnabled (e);
    buttons[refresh]->setEnabled (true);
    buttons[reveal]->setEnabled (true);
    buttons[reset]->setEnabled (a != 0 || e);
}

juce::File PresetToolbar::getRevealTarget() const
{
    if (presetManager == nullptr)
        return {};
    const auto file = presetManager->getCurrentPresetFile();
    if (presetManager->isCurrentPresetReadOnly() || file == juce::File() || ! file.existsAsFile())
        return presetManager->getUserPresetFolder();
    return file;
}

void PresetToolbar::buttonClicked (juce::Button* button)
{
    // The menu closes first, as if this row had been chosen (result -1, ignored by the box).
    // The manager outlives the menu, so it is safe to use after the row is gone.
    auto* presets = presetManager;
    if (presets == nullptr)
        return;
    // Worked out while the row is still attached: after a detach the member is null and
    // getRevealTarget returns an empty file.
    const auto revealTarget = getRevealTarget();
    const int ws = presets->currentWorkspace.load();
    if (getParentComponent() != nullptr)
        triggerMenuItem();

    if (button == buttons[save].get())
    {
        if (presets->currentPresetIndex[ws].load() > 0)
            presets->saveCurrentPreset();
    }
    else if (button == buttons[saveAs].get())
    {
        const auto extension = presets->getPresetFileExtension();
        auto chosen = getDesktopServices().chooseFileToSave ("Save Preset As...", presets->getUserPresetFolder(),
                                                             "*." + extension, true);
        if (! chosen.has_value() || *chosen == juce::File())
            return;
        auto file = *chosen;
        // A name typed without the extension still becomes a preset file the scanner lists;
        // the chooser could not warn about that name, so replacing it is asked here.
        if (! file.hasFileExtension (extension))
        {
            // Appended, not substituted: with an extension of abc, "Lead.v2" becomes "Lead.v2.abc"
            // and keeps its own dot part.
            file = juce::File (file.getFullPathName() + "." + extension);
            if (file.exists()
                && ! getDesktopServices().askOkCancel (juce::MessageBoxIconType::WarningIcon, "Save Preset As...",
                                                       "\"" + file.getFileName() + "\" already exists.\nDo you want to replace it?",
                                                       "Replace", "Cancel"))
                return;
        }
        presets->savePresetAs (file);
    }
    else if (button == buttons[refresh].get())
    {
        presets->rescanPresets();
    }
    else if (button == buttons[reveal].get())
    {
        getDesktopServices().revealFile (revealTarget);
    }
    else if (button == buttons[reset].get())
    {
        presets->loadPreset (0);
    }
}

void PresetToolbar::timerCallback()
{
    if (comboBox == nullptr || ! comboBox->isPopupActive())
        return;
    // The framework gives the pointer in logical points already (divided by the desktop
    // scale), the same space as the buttons' screen bounds.
    const auto point = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    for (auto& b : buttons)
        b->updateHovered (point.roundToInt());
}
} // namespace QN
