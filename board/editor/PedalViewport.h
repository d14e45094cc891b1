#pragma once
// The board's horizontally scrolling strip of pedals, with the add button,
// the menu of the eight pedals, edge shadows and scrolling while dragging.
#include "board/editor/ChainDecorations.h"
#include "board/editor/PedalChainView.h"

class PedalViewport : public juce::Viewport,
                      public juce::Button::Listener
{
public:
    static constexpr int shadowWidth = 20;

    explicit PedalViewport (PedalChain& chain);
    ~PedalViewport() override;

    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& area) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void buttonClicked (juce::Button*) override;

    /** Adds a pedal of type 1..8 to the end of the chain and scrolls to it;
        any other number (a dismissed menu) adds nothing. */
    void addPedalOfType (int type);

    PedalChainView& getRow() noexcept { return *row; }
    CrossButton<false>& getAddButton() noexcept { return *addButton; }
    EdgeShadow<false>& getLeftShadow() noexcept { return *leftShadow; }
    EdgeShadow<true>& getRightShadow() noexcept { return *rightShadow; }

    /** The add menu's entries: pedal names with their type numbers as ids and 56 x 56
        icons; all disabled, under a line that says so, when the chain is full. */
    static juce::PopupMenu makeAddMenu (bool chainFull = false);
    /** The add menu as the add button shows it: for the chain as it is now, in the
        editor's look-and-feel. */
    juce::PopupMenu createAddMenu() const;
    /** The chain holds as many pedals as it may. */
    bool isChainFull() const;

private:
    /** Shows each edge's shadow while the row goes on past that edge. */
    void updateShadows();

    PedalChain* chain;
    std::unique_ptr<PedalChainView> row;
    std::unique_ptr<EdgeShadow<false>> leftShadow;
    std::unique_ptr<EdgeShadow<true>> rightShadow;
    std::unique_ptr<CrossButton<false>> addButton;
};
