#pragma once
// The base of every editor: a content area of fixed unscaled size inside a
// border, scaled as a whole by the "scale" preference; a 33 ms animation
// timer; the shared look-and-feels and tooltip window; the host's parameter
// highlight; and, where a preset manager is given, preset-file drops.
#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/EditorViewport.h"
#include "QNModules/gui/LookAndFeels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

namespace QN
{
class PresetManager;
class HostWindowFit;

class BasePluginEditor : public juce::AudioProcessorEditor,
                         public juce::Timer,
                         public juce::FileDragAndDropTarget,
                         public UserPreferences::Listener
{
public:
    /** The editor's scale is the "scale" preference in percent, limited to
        the range the settings menu offers. */
    static constexpr int minimumScale = 100;
    static constexpr int maximumScale = 200;
    static constexpr int frameIntervalMilliseconds = 33;

    BasePluginEditor (BaseAudioProcessor& processor, PresetManager* presetManager = nullptr);
    ~BasePluginEditor() override;

    //============================================================================== juce::AudioProcessorEditor / Component
    void visibilityChanged() override;
    void parentHierarchyChanged() override {}
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override {}
    void setControlHighlight (juce::AudioProcessorEditor::ParameterControlHighlightInfo) override;
    int getControlParameterIndex (juce::Component&) override;

    //============================================================================== own virtual operations
    /** Sizes a newly built editor; the processor's createEditor calls it. */
    virtual void applyInitialScale();
    /** The derived editor's per-frame work, with the seconds since the last frame. */
    virtual void updateFrame (double seconds) = 0;
    /** Unscaled size of the content (width, height). */
    virtual std::pair<int, int> getContentSize() { return { 0, 0 }; }
    /** Unscaled border around the content (does not scale). */
    virtual juce::BorderSize<int> getContentBorder() { return {}; }
    /** False keeps the editor at factor 1. */
    virtual bool isScalable() { return true; }

    //============================================================================== juce::Timer
    void timerCallback() override;

    //============================================================================== juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //============================================================================== UserPreferences::Listener
    void preferencesChanged() override;

    /** The "scale" preference as a factor (100 % = 1.0), limited to 1..2. */
    float getScaleFromPreferences();

    /** Where the frame (border and content, as the last rescale made them) lies in the
        editor: its top-left corner, at the size the editor asked its host for. A host may
        give the editor more room than that or less; the frame keeps its size and place,
        the base paints the room beyond it (RoomBackground) and a smaller window clips the
        frame at its right and bottom. Derived editors lay their bars out on this, not on
        the editor's own bounds. */
    juce::Rectangle<int> getFrameBounds() const noexcept { return frameBounds; }

    EditorViewport& getViewport() noexcept { return *viewport; }
    juce::Component& getViewportContainer() noexcept { return *viewportContainer; }
    BaseAudioProcessor& getProcessor() noexcept { return processor; }
    bool isDropHighlighted() const noexcept { return dropHighlight; }

protected:
    /** Lays out the frame for a scale factor. */
    void rescale (float factor);
    void setDropHighlight (bool on);

    juce::SharedResourcePointer<UserPreferences> preferences;
    std::unique_ptr<EditorViewport> viewport;
    std::unique_ptr<juce::Component> viewportContainer;
    juce::SharedResourcePointer<QNLookAndFeel> defaultLookAndFeel;
    juce::SharedResourcePointer<PluginLookAndFeel> pluginLookAndFeel;
    juce::SharedResourcePointer<ScalableTooltipWindow> tooltipWindow;
    juce::int64 lastFrameTicks = 0;
    BaseAudioProcessor& processor;
    PresetManager* presetManager = nullptr;
    bool dropHighlight = false;

private:
    juce::Rectangle<int> frameBounds;
    std::unique_ptr<HostWindowFit> hostWindowFit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePluginEditor)
};
} // namespace QN
