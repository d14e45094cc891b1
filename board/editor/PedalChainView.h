#pragma once
// The row of pedal faces in chain order. It follows the chain through the
// chain's change message and edits it only through the chain's operations;
// a pedal face dragged sideways reorders the chain on release.
#include "board/PedalChain.h"
#include "board/editor/PedalView.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PedalChainView : public juce::Component,
                       public juce::ChangeListener,
                       public juce::ComponentListener
{
public:
    static constexpr int margin = 7;   ///< before the first and after the last pedal
    static constexpr int top = 3;
    static constexpr int slideMilliseconds = 150;

    explicit PedalChainView (PedalChain& chain);
    ~PedalChainView() override;

    /** Deletes every view and makes one per pedal of the chain. */
    void updatePedals();
    void layoutPedals (bool animate);
    /** True when the views do not show the chain's pedals in its order. */
    bool isOutOfSync() const;
    /** Takes the view's pedal out of the chain and deletes the view. */
    void removePedalView (PedalView* view);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** Passes only its own wheel events on to its parent: as a listener of the pedal editors
        it hears theirs too, which reach it through the editors themselves. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    const juce::Array<PedalView*>& getViews() const noexcept { return views; }
    PedalView* getDraggedView() const noexcept { return draggedView; }

private:
    juce::Array<PedalChain::PedalPtr> snapshot() const;

    PedalChain* chain;
    juce::Array<PedalView*> views;
    juce::Point<int> pressPoint;
    PedalView* draggedView = nullptr;
    juce::Array<PedalChain::PedalPtr> dragStartOrder; // the pedals the row showed when the drag began
};
