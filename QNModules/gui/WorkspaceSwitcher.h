#pragma once
// A row of buttons, one per workspace slot of the processor; a button selects
// its workspace when toggled on and offers copy and swap on a right click.
#include "QNModules/core/BaseAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class WorkspaceSwitcher : public juce::Component
{
public:
    class WorkspaceButton : public juce::TextButton,
                            public WorkspaceListener
    {
    public:
        WorkspaceButton (BaseAudioProcessor& processor, int workspaceIndex);
        ~WorkspaceButton() override;

        void workspaceChanged (int index) override;
        void buttonStateChanged() override;
        void mouseDown (const juce::MouseEvent&) override;

        /** The right-click menu (empty for slot 0). */
        juce::PopupMenu createMenu() const;
        /** Carries out a menu result. */
        void handleMenuResult (int result);

        static juce::String letterFor (int index) { return juce::String::charToString ((juce::juce_wchar) ('A' + index)); }

    private:
        BaseAudioProcessor* processor;
        int index;
    };

    /** One button per workspace slot, in a radio group, registered with the
        processor's workspace listeners. */
    explicit WorkspaceSwitcher (BaseAudioProcessor& processor);
    ~WorkspaceSwitcher() override;

    void resized() override;
    int getNumButtons() const { return buttons.size(); }
    WorkspaceButton* getButton (int i) const { return buttons[i]; }

private:
    juce::OwnedArray<WorkspaceButton> buttons;
};
} // namespace QN
