#pragma once
// The row of five icon buttons at the top of the preset menu: Save, Save As,
// Refresh, Reveal and Reset. It lives inside the menu window; since the menu
// takes the mouse notifications, the row polls the mouse itself and lights the
// button under it.
#include "QNModules/core/PresetManager.h"
#include "QNModules/gui/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class PresetToolbar : public juce::PopupMenu::CustomComponent,
                      public juce::Button::Listener,
                      public PresetManager::Listener,
                      public juce::Timer,
                      private juce::ComponentListener
{
public:
    class ButtonLookAndFeel : public PluginLookAndFeel
    {
    public:
        void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                              const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
    };

    class HoverableImageButton : public juce::ImageButton
    {
    public:
        explicit HoverableImageButton (const juce::Image& icon);
        ~HoverableImageButton() override;

        void mouseEnter (const juce::MouseEvent&) override {}
        void mouseExit (const juce::MouseEvent&) override {}

        void setHovered (bool shouldBeHovered);
        /** Hovered when the screen point lies inside the button's bounds on screen. */
        void updateHovered (juce::Point<int> screenPoint);
        bool isHovered() const noexcept { return hovered; }

    private:
        bool hovered = false;
        juce::SharedResourcePointer<ButtonLookAndFeel> lookAndFeel;
    };

    enum ButtonIndex { save, saveAs, refresh, reveal, reset, numButtons };
    static constexpr int buttonSize = 36;

    /** The toolbar lives in the combo box's menu. An open menu window keeps it after the
        editor (and with it the combo box) is gone, possibly together with the processor that
        owns the preset manager: so when the combo box goes (the manager is still there), the
        toolbar lets go of both and does nothing more. */
    PresetToolbar (PresetManager* presets, juce::ComboBox* comboBox);
    ~PresetToolbar() override;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void resized() override;

    void presetListChanged() override {}
    void currentPresetChanged() override;

    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    HoverableImageButton& getButton (int index) noexcept { return *buttons[index]; }
    /** False once the combo box it belongs to is gone. */
    bool isAttached() const noexcept { return presetManager != nullptr; }

    /** Reveal's target: the current preset file, or the user folder for a factory
        preset, no preset, or a file that is gone. */
    juce::File getRevealTarget() const;

private:
    void componentBeingDeleted (juce::Component&) override;
    void detach();

    PresetManager* presetManager;
    juce::ComboBox* comboBox;
    std::unique_ptr<HoverableImageButton> buttons[numButtons];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetToolbar)
};
} // namespace QN
