#pragma once
// One pedal of the chain: the editor the pedal itself creates (its face) and
// a remove button shown while the mouse is over the pedal.
#include "QNModules/core/BaseAudioProcessor.h"
#include "board/editor/ChainDecorations.h"

#include <memory>

class PedalView : public juce::Component,
                  public juce::Timer,
                  public juce::ComponentListener
{
public:
    using PedalPtr = std::shared_ptr<QN::BaseAudioProcessor>;

    explicit PedalView (PedalPtr pedal);
    ~PedalView() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    /** Passes only its own wheel events on to its parent: as a listener of its children it
        hears theirs too, which reach the parent through the children themselves. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void timerCallback() override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    const PedalPtr& getPedal() const noexcept { return pedal; }
    CrossButton<true>& getRemoveButton() noexcept { return *removeButton; }
    /** The pedal's editor (the view's first child), or null. */
    juce::AudioProcessorEditor* getEditor() const;

    /** The place the last layout gave this view in the row. */
    juce::Rectangle<int> slot;

private:
    PedalPtr pedal;
    std::unique_ptr<CrossButton<true>> removeButton;
};
