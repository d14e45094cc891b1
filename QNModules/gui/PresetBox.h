#pragma once
// The preset selector in the middle of the top bar: a combo box with the current
// preset's name between a "Prev" and a "Next" arrow. Its menu holds the preset
// toolbar, then the factory and the user presets, each section under its own header,
// with the folders of each tree as submenus. While the preset
// manager scans, an animated bar covers the box and the controls are disabled;
// an edited preset shows its name half-transparent.
#include "QNModules/core/PresetManager.h"
#include "QNModules/gui/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class PresetArrowButton : public juce::Button
{
public:
    /** direction: 0 left, 1 up, 2 right, 3 down. */
    PresetArrowButton (const juce::String& name, int direction, juce::Colour colour);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** The arrow's triangle for a button of the given size. */
    static juce::Path makeTriangle (int direction, int width, int height);

    int direction;
    juce::Colour colour;
};

class PresetComboBox : public juce::ComboBox
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetChosen (int result) = 0;
    };

    /** The popup menu's look: the toolkit's dark theme, with items never wider than the box. */
    class LookAndFeel : public PluginLookAndFeel
    {
    public:
        explicit LookAndFeel (juce::ComboBox& box) : comboBox (box) {}
        void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;
        juce::ComboBox& comboBox;
    };

    PresetComboBox();
    ~PresetComboBox() override;

    void addPresetListener (Listener* l) { presetListeners.addIfNotAlreadyThere (l); }
    void removePresetListener (Listener* l) { presetListeners.removeFirstMatchingValue (l); }

    void showPopup() override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** Ticks the item with the given id and every submenu that leads to it. True when
        something in the menu got ticked. */
    static bool updateTicks (juce::PopupMenu& menu, int selectedId);

    /** Delivers a menu result as the asynchronous menu callback does. */
    void deliverResult (int result);

    LookAndFeel& getMenuLookAndFeel() noexcept { return *menuLookAndFeel; }

private:
    juce::Array<Listener*> presetListeners;
    std::unique_ptr<LookAndFeel> menuLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboBox)
};

class PresetProgressBar : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};

class PresetBox : public juce::Component,
                  public PresetManager::Listener,
                  public PresetComboBox::Listener,
                  public juce::Timer
{
public:
    /** The arrows' and the name's colour. */
    static constexpr juce::uint32 baseTextColour = 0xFFFFFFFF;

    explicit PresetBox (PresetManager* presets);
    ~PresetBox() override;

    void resized() override;

    void presetScanStarted() override;
    void presetScanFinished() override;
    void presetListChanged() override;
    void currentPresetChanged() override;
    void timerCallback() override;
    void presetChosen (int result) override;

    void updateTextColour();

    PresetComboBox& getComboBox() noexcept { return comboBox; }
    PresetArrowButton& getPrevButton() noexcept { return prev; }
    PresetArrowButton& getNextButton() noexcept { return next; }
    PresetProgressBar& getProgressBar() noexcept { return progressBar; }

private:
    void addNodeToMenu (juce::PopupMenu& menu, const PresetManager::PresetNode& node, int& runningId);
    int currentIndex() const;

    PresetManager* presetManager;
    PresetArrowButton prev { "Prev", 0, juce::Colour (baseTextColour) };
    PresetArrowButton next { "Next", 2, juce::Colour (baseTextColour) };
    PresetComboBox comboBox;
    PresetProgressBar progressBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
} // namespace QN
