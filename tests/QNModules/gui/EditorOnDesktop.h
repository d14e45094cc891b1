#pragma once
// A product editor in a real window, as a host shows it, for the tests that drive or
// photograph it under Xvfb.
#include "QNModules/gui/PresetBox.h"
#include "QNModules/gui/TopBar.h"
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <memory>

namespace QN::Test
{
/** The processor's editor on the desktop, showing, its preset scan over (the progress bar
    gone) and a few frames painted; null (a failure added) if the processor made another. */
template <typename Editor>
std::unique_ptr<Editor> openEditorOnDesktop (juce::AudioProcessor& processor, int framesMs = 100)
{
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditor()));
    EXPECT_NE (editor, nullptr);
    if (editor == nullptr)
        return editor;
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return editor->isShowing(); }, 5000));
    auto& presetBox = editor->getTopBar().getPresetBox();
    EXPECT_TRUE (pumpUntil ([&] { return ! presetBox.getProgressBar().isVisible(); }));
    pumpMessages (framesMs);
    return editor;
}
} // namespace QN::Test
