#pragma once
// The fixture of the tests that drive real windows with real X input (Xvfb): skipped without
// a display, a scratch folder tree, the family settings at scale 100.
#include "QNModules/core/UserPreferences.h"
#include "tests/support/TestSupport.h"

#include "XInput.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace QN::GuiTest
{
class RealInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display: run under tests/support/with-xvfb.sh";
        ASSERT_TRUE (input.isAvailable());
        preferences->setValue ("scale", 100);
    }

    XInput input;
    QN::Test::ScopedFolderRoots roots;
    juce::SharedResourcePointer<UserPreferences> preferences;
};

/** The desktop's scale (a display at 200 %, say) while it lives. */
struct ScopedDisplayScale
{
    explicit ScopedDisplayScale (float scale) { juce::Desktop::getInstance().setGlobalScaleFactor (scale); }
    ~ScopedDisplayScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};
} // namespace QN::GuiTest
