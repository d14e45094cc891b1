/*
 * Builds the board's editor in the constructor and then feeds its meters on each frame tick.
 * Images and sprites come first because the controls are given plain pointers to them, and the
 * destructor frees them last. Everything except the top bar and its children lies in the viewport
 * at fixed content coordinates, so resized places only the bar. The processor and its pedal chain
 * must outlive the editor.
 */
#include "board/editor/QzrvAudioProcessorEditor.h"

#include "pedals/common/editor/PedalEditor.h"
#include "resources/art/ArtData.h"

namespace
{
juce::Image embeddedImage (const unsigned char* data, int size)
{
    // The cache finds images by the address of the data, so an embedded array is not decoded again
    // while its image stays cached.
    return juce::ImageCache::getFromMemory (data, size);
}

struct KnobPlace
{
    const char* code;
    int x, y;
};
// One entry per element of knobs, which holds six: the constructor uses the same index for both.
constexpr KnobPlace knobPlaces[] = {
    { "igai", 124, 48 }, { "gate", 234, 48 }, { "amps", 508, 48 },
    { "tone", 589, 48 }, { "rvrb", 670, 48 }, { "ogai", 780, 48 },
};
} // namespace

QzrvAudioProcessorEditor::QzrvAudioProcessorEditor (QzrvAudioProcessor& processorToUse)
    : QN::BasePluginEditor (processorToUse, nullptr), board (processorToUse)
{
    faceImage = std::make_unique<QN::ScalableImage> (embeddedImage (QN::Art::boardFace_png, QN::Art::boardFace_pngSize), 3);
    knobSprite = std::make_unique<QN::ImageSprite> (embeddedImage (QN::Art::boardKnob_png, QN::Art::boardKnob_pngSize), 3, 151, false);
    meterSprite = std::make_unique<QN::ImageSprite> (embeddedImage (QN::Art::boardMeter_png, QN::Art::boardMeter_pngSize), 3, 21, true);
    gateLedSprite = std::make_unique<QN::ImageSprite> (embeddedImage (QN::Art::boardGateLed_png, QN::Art::boardGateLed_pngSize), 3, 2, false);

    // Added first, so the controls added later are drawn on top of it.
    background = std::make_unique<QN::BackgroundComponent> (faceImage.get());
    getViewport().addAndMakeVisible (*background);

    auto& parameters = board.parameterList;
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<QN::ParamKnob> (parameters.findParameterByCode (knobPlaces[i].code), knobSprite.get());
        knobs[i]->setTopLeftPosition (knobPlaces[i].x, knobPlaces[i].y);
        getViewport().addAndMakeVisible (*knobs[i]);
    }

    const int meterX[] = { 40, 77, 854, 891 };
    for (int i = 0; i < 4; ++i)
    {
        // A reference to the array's own pointer, so the assignment below fills the member: i = 2
        // makes outputMeters[0] at x = 854.
        auto& meter = i < 2 ? inputMeters[(size_t) i] : outputMeters[(size_t) i - 2];
        meter = std::make_unique<VornMeterComponent> (meterSprite.get());
        meter->setTopLeftPosition (meterX[i], 39);
        meter->setOpaque (false);
        getViewport().addAndMakeVisible (*meter);
    }
    // Only what arrives after the editor opened is shown.
    for (auto& m : board.inputMeters)
        m.requestReset();
    for (auto& m : board.outputMeters)
        m.requestReset();

    // The law has two results only: a gate level of 1.0 gives position 0, while 0.98 gives 1.
    gateLed = std::make_unique<QN::MeterComponent> (gateLedSprite.get(), &QzrvAudioProcessorEditor::gateLampPosition);
    gateLed->setTopLeftPosition (223, 98);
    gateLed->fallTime = 0.0f;
    gateLed->reset();
    gateLed->setOpaque (false);
    gateLed->getProperties().set ("scalable", true);
    getViewport().addAndMakeVisible (*gateLed);
    board.gateMeter.requestReset();

    pedalViewport = std::make_unique<PedalViewport> (board.pedalChain);
    pedalViewport->setBounds (27, 127, 891, 331);
    getViewport().addAndMakeVisible (*pedalViewport);

    auto* power = parameters.getParameter (0);
    overlay = std::make_unique<QN::BypassOverlay> (power, juce::Image());
    overlay->setBounds (background->getBounds());
    // Starts hidden, in front of the knobs, meters and pedals. The top bar is not in the viewport,
    // so the overlay does not cover it.
    getViewport().addChildComponent (*overlay);

    topBar = std::make_unique<QN::TopBar> (power, &board.presetManager, &board,
                                           embeddedImage (QN::Art::boardLogo_png, QN::Art::boardLogo_pngSize),
                                           PedalEditor::getCredits());
    addAndMakeVisible (*topBar);

    // In a plug-in host bpmLabel stays null, and getBpmLabel returns that null.
    if (board.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        bpmLabel = std::make_unique<BpmLabel> (board.pedalChain);
        bpmLabel->setSize (62, 24);
        topBar->addChild (bpmLabel.get());
    }
    oversamplingCombo = std::make_unique<OversamplingCombo> (parameters.findParameterByCode ("ovsp"));
    oversamplingCombo->setSize (44, 24);
    topBar->addChild (oversamplingCombo.get());

    preferences->setDefaultValue ("meterSpeed", 0);
}

QzrvAudioProcessorEditor::~QzrvAudioProcessorEditor()
{
    // The label and the menu were handed to the bar as plain pointers while the editor kept
    // ownership, so they go before it.
    bpmLabel.reset();
    oversamplingCombo.reset();
    topBar.reset();
    overlay.reset();
    // Takes the row with it, which removes itself from the chain's listeners and deletes the
    // pedals' editors.
    pedalViewport.reset();
    gateLed.reset();
    for (auto* group : { &outputMeters, &inputMeters })
        for (auto& m : *group)
            m.reset();
    for (auto& k : knobs)
        k.reset();
    background.reset();
    gateLedSprite.reset();
    meterSprite.reset();
    knobSprite.reset();
    faceImage.reset();
}

void QzrvAudioProcessorEditor::resized()
{
    // Across the frame, not the window: the oversampling menu and the power switch stay
    // above the face when a host gives the editor more room.
    const auto frame = getFrameBounds();
    if (topBar != nullptr)
        topBar->setBounds (frame.getX(), frame.getY(), frame.getWidth(), juce::jmax (0, getContentBorder().getTop()));
}

void QzrvAudioProcessorEditor::updateFrame (double seconds)
{
    // The peak since the last tick, then a fresh start for the next one.
    QN::Meter* meters[] = { &board.inputMeters[0], &board.inputMeters[1], &board.outputMeters[0], &board.outputMeters[1],
                            &board.gateMeter };
    // Same order as meters: the shared index pairs each display with its source, the gate last.
    QN::MeterComponent* displays[] = { inputMeters[0].get(), inputMeters[1].get(), outputMeters[0].get(),
                                       outputMeters[1].get(), gateLed.get() };
    for (int i = 0; i < 5; ++i)
        displays[i]->update (meters[i]->getLevel(), seconds);
    // Only after the levels are read; an earlier reset could lose a peak.
    for (auto* m : meters)
        m->requestReset();
}
