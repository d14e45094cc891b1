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
                      public juce::Timer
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

    PresetToolbar (PresetManager* presets, juce::ComboBox* comboBox);
    ~PresetToolbar() override;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void resized() override;

    void presetListChanged() override {}
    void currentPresetChanged() override;

    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    HoverableImageButton& getButton (int index) noexcept { return *buttons[index]; }

    /** Reveal's target: the current preset file, or the user folder for a factory
        preset, no preset, or a file that is gone. */
    juce::File getRevealTarget() const;

private:
    PresetManager* presetManager;
    juce::ComboBox* comboBox;
    std::unique_ptr<HoverableImageButton> buttons[numButtons];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetToolbar)
};
} // namespace QN
