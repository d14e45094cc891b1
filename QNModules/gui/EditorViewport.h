#pragma once
// The parent of an editor's content components; the editor base scales it.
#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class EditorViewport : public juce::Component
{
public:
    EditorViewport() = default;
    void visibilityChanged() override {}
};
} // namespace QN
