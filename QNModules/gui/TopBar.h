#pragma once
// The editor chrome: the strip across the top of every editor (settings menu,
// preset box, power switch, and two groups an editor may add to) and the strip
// along the bottom of the single-pedal editors. Neither paints anything: the
// editor background shows through.
#include "QNModules/gui/AboutInfo.h"
#include "QNModules/gui/MenuButton.h"
#include "QNModules/gui/ParamSwitches.h"
#include "QNModules/gui/PresetBox.h"

#include <vector>

namespace QN
{
class Parameter;
class PresetManager;

class TopBar : public juce::Component
{
public:
    TopBar (Parameter* power, PresetManager* presets, BaseAudioProcessor* processor, juce::Image aboutImage,
            juce::String credits);
    ~TopBar() override;

    /** Right group (leftwards from the power switch); made visible. Not owned. */
    void addChild (juce::Component* c);
    /** Left group (after the menu button); visibility left alone. Not owned. */
    void addLeftChild (juce::Component* c);

    void resized() override;

    PresetBox& getPresetBox() noexcept { return *presetBox; }
    MenuButton& getMenuButton() noexcept { return *menuButton; }
    PowerSwitch& getPowerSwitch() noexcept { return *powerSwitch; }

    /** The notice line every About box shows. */
    static juce::String makeNoticeLine();

private:
    std::unique_ptr<PresetBox> presetBox;
    std::unique_ptr<MenuButton> menuButton;
    std::unique_ptr<PowerSwitch> powerSwitch;
    std::vector<juce::Component*> leftGroup, rightGroup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};

class BottomBar : public juce::Component
{
public:
    BottomBar();

    void addChild (juce::Component* c);
    void addLeftChild (juce::Component* c);
    void resized() override;

private:
    std::vector<juce::Component*> leftGroup, rightGroup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBar)
};
} // namespace QN
