/*
 * Places the controls of the editor's top and bottom strips by hand. Each add call stores a bare
 * pointer, attaches the component and runs resized() at once, so a component needs its size before
 * it is added. A child that changes size later keeps its neighbours where they are until the next
 * resized().
 */
#include "QNModules/gui/TopBar.h"

#include "QNModules/core/ProductIdentity.h"

namespace QN
{
TopBar::TopBar (Parameter* power, PresetManager* presets, BaseAudioProcessor* processor, juce::Image aboutImage,
                juce::String credits)
{
    // Clicks on the bar itself fall through to what lies behind; its children still receive them.
    setInterceptsMouseClicks (false, true);

    AboutInfo about { std::move (aboutImage), std::move (credits), makeNoticeLine(), processor };

    menuButton = std::make_unique<MenuButton> (about);
    addAndMakeVisible (*menuButton);
    presetBox = std::make_unique<PresetBox> (presets);
    addAndMakeVisible (*presetBox);
    powerSwitch = std::make_unique<PowerSwitch> (power);
    addAndMakeVisible (*powerSwitch);
}

TopBar::~TopBar()
{
    powerSwitch.reset();
    menuButton.reset();
    presetBox.reset();
}

juce::String TopBar::makeNoticeLine()
{
    // CharPointer_UTF8 is needed because juce::String expects plain char text to be ASCII.
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + juce::String (juce::Time::getCurrentTime().getYear())
         + " " + publisherName + ". All rights reserved.";
}

void TopBar::addChild (juce::Component* c)
{
    rightGroup.push_back (c);
    addAndMakeVisible (c);
    resized();
}

void TopBar::addLeftChild (juce::Component* c)
{
    leftGroup.push_back (c);
    // Visibility is not checked in resized(), so a hidden child still takes up its width and
    // leaves a gap.
    addChildComponent (c);
    resized();
}

void TopBar::resized()
{
    const int h = getHeight(), c = h / 2;
    menuButton->setTopLeftPosition (c - menuButton->getWidth() / 2, c - menuButton->getHeight() / 2);
    presetBox->setCentrePosition (getWidth() / 2, c);
    powerSwitch->setCentrePosition (getWidth() - c, c);

    int x = menuButton->getRight() + 10;
    for (auto* child : leftGroup)
    {
        child->setTopLeftPosition (x, c - child->getHeight() / 2);
        x += child->getWidth() + 10;
    }
    // The first child added sits nearest the switch. With the switch at x = 760, a child 30 wide
    // goes to 720 and the next one ends at 710.
    x = powerSwitch->getX() - 10;
    for (auto* child : rightGroup)
    {
        child->setTopLeftPosition (x - child->getWidth(), c - child->getHeight() / 2);
        x -= child->getWidth() + 10;
    }
}

//==============================================================================
BottomBar::BottomBar() { setInterceptsMouseClicks (false, true); }

void BottomBar::addChild (juce::Component* c)
{
    rightGroup.push_back (c);
    addAndMakeVisible (c);
    resized();
}

void BottomBar::addLeftChild (juce::Component* c)
{
    leftGroup.push_back (c);
    addChildComponent (c);
    resized();
}

void BottomBar::resized()
{
    const int c = getHeight() / 2;
    int x = 5;
    for (auto* child : leftGroup)
    {
        child->setTopLeftPosition (x, c - child->getHeight() / 2);
        x += child->getWidth() + 5;
    }
    x = getWidth() - 5;
    for (auto* child : rightGroup)
    {
        child->setTopLeftPosition (x - child->getWidth(), c - child->getHeight() / 2);
        x -= child->getWidth() + 5;
    }
}
} // namespace QN
