#pragma once
// The editor of every pedal: its face (background, knobs, switches, lamps and
// the bypass overlay), and, when the pedal is a plug-in of its own, the top and
// bottom bars around it. The eight pedal editors only describe their faces.
#include "QNModules/core/BasePluginEditor.h"
#include "QNModules/gui/BackgroundComponent.h"
#include "QNModules/gui/BypassOverlay.h"
#include "QNModules/gui/ImageSprite.h"
#include "QNModules/gui/MeterComponent.h"
#include "QNModules/gui/ParamComponent.h"
#include "QNModules/gui/ScalableImage.h"
#include "pedals/common/editor/PedalFace.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "QNModules/gui/TopBar.h"
 #include "pedals/common/editor/OversamplingCombo.h"
#endif

#include <functional>
#include <memory>
#include <vector>

class PedalProcessor;

class PedalEditor : public QN::BasePluginEditor
{
public:
#if QN_PEDAL_SINGLE_PLUGIN
    /** The face fills a content area of 313 x 370 between the bars. */
    static constexpr int contentWidth = 313, contentHeight = 370;
    static constexpr int topBarHeight = 40, bottomBarHeight = 30;
#else
    /** Inside the board an editor is exactly one face; the board's bar serves all. */
    static constexpr int contentWidth = 250, contentHeight = 325;
#endif

    /** Power x the oscillator's last output, read once per frame; empty for
        pedals without a rate lamp. */
    using RateLight = std::function<float()>;

    ~PedalEditor() override;

    void resized() override;
    void updateFrame (double seconds) override;
    std::pair<int, int> getContentSize() override { return { contentWidth, contentHeight }; }
    juce::BorderSize<int> getContentBorder() override;

    //============================================================================== for tests and the board's pedal views
    QN::BackgroundComponent& getBackground() noexcept { return *background; }
    QN::BypassOverlay& getOverlay() noexcept { return *overlay; }
    QN::ScalableImage& getFaceImage() noexcept { return *faceImage; }
    /** The rate lamp, or null on pedals without one. */
    QN::MeterComponent* getRateLed() noexcept { return rateLed.get(); }
    /** Every parameter widget of the face, in stacking order. */
    std::vector<QN::ParamComponent*> getParameterWidgets() const;
#if QN_PEDAL_SINGLE_PLUGIN
    QN::TopBar& getTopBar() noexcept { return *topBar; }
    QN::BottomBar& getBottomBar() noexcept { return *bottomBar; }
    /** The oversampling menu of the pedals that oversample themselves, else null. */
    OversamplingCombo* getOversamplingCombo() noexcept { return oversamplingCombo.get(); }
#endif

    /** The credits shown in the About box of the single-pedal plug-ins. */
    static juce::String getCredits();

protected:
    /** `presets` is the plug-in's preset manager in a single-pedal plug-in
        (preset drops, the top bar's preset box) and null inside the board. */
    PedalEditor (PedalProcessor& processor, QN::PresetManager* presets, const PedalFace& face, RateLight rateLight = {});

    /** The pedal's own preset manager in its single plug-in; none inside the board. */
    template <typename Processor>
    static QN::PresetManager* presetManagerOf (Processor& processor)
    {
        if constexpr (QN_PEDAL_SINGLE_PLUGIN != 0)
            return &processor.presetManager;
        else
            return nullptr;
    }

private:
    QN::ImageSprite* spriteFor (PedalFaceControl::Kind kind);
    void addControl (const PedalFaceControl& control);

    PedalProcessor& pedal;
    std::unique_ptr<QN::ScalableImage> faceImage;
    std::unique_ptr<QN::ImageSprite> knobSprite, footswitchSprite, ledSprite, modeLedSprite, toggleSprite;
    std::unique_ptr<QN::BackgroundComponent> background;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::unique_ptr<QN::MeterComponent> rateLed;
    std::unique_ptr<QN::BypassOverlay> overlay;
    RateLight rateLight;
#if QN_PEDAL_SINGLE_PLUGIN
    std::unique_ptr<QN::TopBar> topBar;
    std::unique_ptr<QN::BottomBar> bottomBar;
    std::unique_ptr<OversamplingCombo> oversamplingCombo;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalEditor)
};
