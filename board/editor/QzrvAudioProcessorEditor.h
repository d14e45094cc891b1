#pragma once
// The board's editor: the master section on one face (gains, gate with its
// lamp, amp, tone, reverb, four meters), the chain of pedals below it, the
// bypass overlay, and the top bar with the oversampling menu (and, in the
// standalone application, the tempo).
#include "QNModules/core/BasePluginEditor.h"
#include "QNModules/gui/BackgroundComponent.h"
#include "QNModules/gui/BypassOverlay.h"
#include "QNModules/gui/ImageSprite.h"
#include "QNModules/gui/ParamSliders.h"
#include "QNModules/gui/ScalableImage.h"
#include "QNModules/gui/TopBar.h"
#include "board/QzrvAudioProcessor.h"
#include "board/editor/BpmLabel.h"
#include "board/editor/PedalViewport.h"
#include "board/editor/VornMeterComponent.h"
#include "pedals/common/editor/OversamplingCombo.h"

#include <array>

class QzrvAudioProcessorEditor : public QN::BasePluginEditor
{
public:
    static constexpr int contentWidth = 945, contentHeight = 476;

    explicit QzrvAudioProcessorEditor (QzrvAudioProcessor& processor);
    ~QzrvAudioProcessorEditor() override;

    void resized() override;
    void updateFrame (double seconds) override;
    std::pair<int, int> getContentSize() override { return { contentWidth, contentHeight }; }
    juce::BorderSize<int> getContentBorder() override { return { 40, 4, 4, 4 }; }

    /** The gate lamp lights for a tick in which the gate took anything off. */
    static float gateLampPosition (float smallestGain) { return smallestGain != 1.0f ? 1.0f : 0.0f; }

    //============================================================================== for tests
    QN::BackgroundComponent& getBackground() noexcept { return *background; }
    QN::BypassOverlay& getOverlay() noexcept { return *overlay; }
    PedalViewport& getPedalViewport() noexcept { return *pedalViewport; }
    QN::TopBar& getTopBar() noexcept { return *topBar; }
    OversamplingCombo& getOversamplingCombo() noexcept { return *oversamplingCombo; }
    BpmLabel* getBpmLabel() noexcept { return bpmLabel.get(); }
    const std::array<std::unique_ptr<QN::ParamKnob>, 6>& getKnobs() const noexcept { return knobs; }
    VornMeterComponent& getInputMeter (int channel) noexcept { return *inputMeters[(size_t) channel]; }
    VornMeterComponent& getOutputMeter (int channel) noexcept { return *outputMeters[(size_t) channel]; }
    QN::MeterComponent& getGateLed() noexcept { return *gateLed; }

private:
    QzrvAudioProcessor& board;
    std::unique_ptr<QN::ScalableImage> faceImage;
    std::unique_ptr<QN::ImageSprite> knobSprite, meterSprite, gateLedSprite;
    std::unique_ptr<QN::BackgroundComponent> background;
    std::array<std::unique_ptr<QN::ParamKnob>, 6> knobs;
    std::array<std::unique_ptr<VornMeterComponent>, 2> inputMeters, outputMeters;
    std::unique_ptr<QN::MeterComponent> gateLed;
    std::unique_ptr<PedalViewport> pedalViewport;
    std::unique_ptr<QN::BypassOverlay> overlay;
    std::unique_ptr<QN::TopBar> topBar;
    std::unique_ptr<OversamplingCombo> oversamplingCombo;
    std::unique_ptr<BpmLabel> bpmLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QzrvAudioProcessorEditor)
};
