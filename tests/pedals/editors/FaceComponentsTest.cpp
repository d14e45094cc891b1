// The pieces every face is made of: the face image holder with its one
// resampled copy, the background that paints it, and the bypass overlay.
#include "QNModules/gui/BackgroundComponent.h"
#include "QNModules/gui/BypassOverlay.h"
#include "QNModules/gui/ScalableImage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::Image checkerboard (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, ((x / 3 + y / 3) % 2) != 0 ? juce::Colours::white : juce::Colour (0xff2060a0));
    return image;
}

TEST (ScalableImage, KeepsOneResampledCopyAndGivesTheSourceAtItsOwnSize)
{
    QN::ScalableImage holder (checkerboard (750, 975), 3);
    EXPECT_EQ (holder.getLogicalBounds(), juce::Rectangle<int> (0, 0, 250, 325));

    auto small = holder.getScaledImage (250, 325);
    EXPECT_EQ (small.getBounds(), juce::Rectangle<int> (0, 0, 250, 325));
    EXPECT_TRUE (holder.hasCachedCopy());
    // Asked again at the same size: the same copy, not a second resampling.
    EXPECT_EQ (holder.getScaledImage (250, 325).getPixelData(), small.getPixelData());
    // A new size replaces it.
    EXPECT_NE (holder.getScaledImage (500, 650).getPixelData(), small.getPixelData());
    // The source's own size: the source itself, and the copy is dropped.
    EXPECT_EQ (holder.getScaledImage (750, 975).getPixelData(), holder.getImage().getPixelData());
    EXPECT_FALSE (holder.hasCachedCopy());

    QN::ScalableImage empty (juce::Image(), 3);
    QN::BackgroundComponent background (&empty);
    EXPECT_EQ (background.getBounds(), juce::Rectangle<int>());
}

TEST (BackgroundComponent, PaintsTheFaceAndHalfOfItOverBlackWhenDisabled)
{
    juce::Image white (juce::Image::ARGB, 30, 30, true);
    white.clear ({ 0, 0, 30, 30 }, juce::Colours::white);
    QN::ScalableImage holder (white, 3);
    QN::BackgroundComponent background (&holder);
    EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_TRUE (background.isOpaque());
    EXPECT_TRUE ((bool) background.getProperties()["scalable"]);
    bool self = true, children = true;
    background.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    auto lit = background.createComponentSnapshot (background.getLocalBounds());
    EXPECT_EQ (lit.getPixelAt (5, 5).getBrightness(), 1.0f);
    background.setEnabled (false);
    auto dimmed = background.createComponentSnapshot (background.getLocalBounds());
    EXPECT_NEAR (dimmed.getPixelAt (5, 5).getBrightness(), 0.5f, 0.02f);
}

class BypassOverlayTest : public ::testing::Test
{
protected:
    /** Through the parameter's change message, as the editor hears of it. */
    void setPower (float plain)
    {
        power.setPlainValue (plain, 1);
        QN::Test::pumpUntil ([] { return false; }, 30);   // let the change message arrive
    }

    /** The overlay hearing of a change, looked at before any step of its fade can run
        (the fade advances on the message thread by the time that has passed, so a pump
        of any length may already have ended it on a loaded machine). */
    void hearPower (QN::BypassOverlay& overlay, float plain)
    {
        power.setPlainValue (plain, 1);
        overlay.parameterValueChanged (&power, 1);
    }

    static bool fadingInFromNothing (QN::BypassOverlay& overlay)
    {
        return overlay.isVisible() && overlay.getAlpha() == 0.0f && overlay.getAnimator().isAnimating (&overlay);
    }

    QN::Parameter power { "ctl0", "Power", true };
};

TEST_F (BypassOverlayTest, FollowsPowerWithHalfCountingAsOn)
{
    QN::BypassOverlay overlay (&power, {});
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_FALSE (overlay.isVisible());

    setPower (0.0f);
    EXPECT_TRUE (overlay.isVisible());
    overlay.getAnimator().cancelAllAnimations (true);
    EXPECT_EQ (overlay.getAlpha(), 1.0f);

    // A second "off" while fully shown changes nothing (no new fade).
    overlay.parameterValueChanged (&power, 1);
    EXPECT_EQ (overlay.getAlpha(), 1.0f);
    EXPECT_FALSE (overlay.getAnimator().isAnimating (&overlay));

    setPower (1.0f);
    EXPECT_FALSE (overlay.isVisible());

    // Off fades in from nothing; on and off again before the fade ended start it again
    // from nothing.
    hearPower (overlay, 0.0f);
    EXPECT_TRUE (fadingInFromNothing (overlay));
    hearPower (overlay, 1.0f);
    EXPECT_FALSE (overlay.isVisible());
    hearPower (overlay, 0.0f);
    EXPECT_TRUE (fadingInFromNothing (overlay));
    overlay.getAnimator().cancelAllAnimations (true);
}

TEST_F (BypassOverlayTest, ShownAtFullStrengthWhenBuiltWithPowerOff)
{
    power.setPlainValue (0.0f, 2);
    QN::BypassOverlay overlay (&power, {});
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 1.0f);

    // Without a mask: black at half strength over the whole area.
    overlay.setBounds (0, 0, 8, 8);
    auto image = overlay.createComponentSnapshot (overlay.getLocalBounds());
    EXPECT_NEAR (image.getPixelAt (4, 4).getFloatAlpha(), 128.0f / 255.0f, 0.01f);

    // Exactly 0.5 is on.
    power.setNormalisedValue (0.5f, 1);
    overlay.parameterValueChanged (&power, 1);
    EXPECT_GE (power.getPlainValue(), 0.5f);
    EXPECT_FALSE (overlay.isVisible());
}
} // namespace
