#include "QNModules/core/BasePluginEditor.h"

#include "QNModules/core/HostWindowFit.h"
#include "QNModules/core/MessageBoxes.h"
#include "QNModules/core/PresetManager.h"
#include "QNModules/core/RoomBackground.h"
#include "QNModules/gui/ParamComponent.h"

namespace QN
{
namespace
{
/** Re-lays a "scalable" child out from its unscaled bounds; transforms any other. */
void scaleChild (juce::Component& child, float factor)
{
    auto& properties = child.getProperties();
    if (! (bool) properties["scalable"])
    {
        // The transform replaces the previous one, so factors do not multiply up over repeated
        // calls.
        child.setTransform (juce::AffineTransform::scale (factor));
        return;
    }
    // The first call stores the unscaled bounds and later calls start from them, so the factor is
    // absolute and rounding errors do not add up. Bounds given to the child after that are
    // overwritten by the next scaling.
    if (! properties.contains ("orig_rect"))
        properties.set ("orig_rect", child.getBounds().toString());
    const auto original = juce::Rectangle<int>::fromString (properties["orig_rect"].toString()).toFloat();
    const juce::Rectangle<float> scaled (original.getX() * factor, original.getY() * factor,
                                         original.getWidth() * factor, original.getHeight() * factor);
    // Rounds outwards: x 10 and width 101 at factor 1.5 span 15 to 166.5, which becomes x 15 and
    // width 152.
    child.setBounds (scaled.getSmallestIntegerContainer());
}
} // namespace

BasePluginEditor::BasePluginEditor (BaseAudioProcessor& p, PresetManager* manager)
    : juce::AudioProcessorEditor (p), processor (p), presetManager (manager)
{
    viewport = std::make_unique<EditorViewport>();
    viewport->setName ("Viewport");
    viewportContainer = std::make_unique<juce::Component> ("Viewport Container");
    viewport->setInterceptsMouseClicks (false, true);
    viewportContainer->setInterceptsMouseClicks (false, true);
    viewportContainer->addAndMakeVisible (*viewport);
    addAndMakeVisible (*viewportContainer);

    tooltipWindow->setOpaque (false);

    juce::Desktop::getInstance().setDefaultLookAndFeel (&defaultLookAndFeel.get());
    if (&getLookAndFeel() != static_cast<juce::LookAndFeel*> (&pluginLookAndFeel.get()))
        setLookAndFeel (&pluginLookAndFeel.get());

    preferences->reload();
    preferences->setDefaultValue ("scale", 100);
    preferences->addListener (this);

    // A VST2 host embeds the editor's window in a window of its own, which it may make
    // larger than the editor asked for; the wrapper leaves the difference to the host.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_VST)
        hostWindowFit = std::make_unique<HostWindowFit> (*this, [this] { return frameBounds; });
}

BasePluginEditor::~BasePluginEditor()
{
    hostWindowFit.reset();
    preferences->removeListener (this);
    juce::PopupMenu::dismissAllActiveMenus();
    setLookAndFeel (nullptr);
    viewport.reset();
    viewportContainer.reset();
    stopTimer();
}

void BasePluginEditor::visibilityChanged()
{
    if (hostWindowFit != nullptr)
        hostWindowFit->setWatching (isVisible());
    if (isVisible() && ! isTimerRunning())
    {
        lastFrameTicks = juce::Time::getHighResolutionTicks();
        startTimer (frameIntervalMilliseconds);
    }
    else if (! isVisible() && isTimerRunning())
    {
        stopTimer();
    }
}

void BasePluginEditor::timerCallback()
{
    const auto now = juce::Time::getHighResolutionTicks();
    // Measured rather than assumed from the interval: a callback that comes after 50 ms passes on
    // 0.05.
    const double seconds = (double) (now - lastFrameTicks) / (double) juce::Time::getHighResolutionTicksPerSecond();
    lastFrameTicks = now;
    updateFrame (seconds);
}

void BasePluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    if (frameBounds.isEmpty() || frameBounds.contains (getLocalBounds()))
        return;

    // Room a host gave beyond the frame: the surface beside the face between the bars (the
    // editor's own children besides the content), the bars' black everywhere else.
    std::vector<juce::Range<int>> barBands;
    for (auto* child : getChildren())
        if (child != viewportContainer.get() && child->isVisible())
            barBands.push_back (juce::Range<int> (child->getY(), child->getBottom()));
    const auto content = viewportContainer->getBounds();
    RoomBackground::paint (g, getLocalBounds(), frameBounds, { content.getY(), content.getBottom() }, barBands);
}

void BasePluginEditor::paintOverChildren (juce::Graphics& g)
{
    if (dropHighlight)
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 64));
}

void BasePluginEditor::setControlHighlight (juce::AudioProcessorEditor::ParameterControlHighlightInfo info)
{
    const auto& parameters = processor.getParameters();
    if (info.parameterIndex < 0 || info.parameterIndex >= parameters.size())
        return;
    // Parameters of another type are left out silently.
    if (auto* parameter = dynamic_cast<Parameter*> (parameters[info.parameterIndex]))
        parameter->notifyControlHighlight (info.isHighlighted, info.suggestedColour);
}

int BasePluginEditor::getControlParameterIndex (juce::Component& component)
{
    if (auto* widget = dynamic_cast<ParamComponent*> (&component))
        if (auto* parameter = widget->getParameter())
            return parameter->getParameterIndex();
    // Tells the host that no parameter belongs to this component, also when a widget has none
    // attached.
    return -1;
}

float BasePluginEditor::getScaleFromPreferences()
{
    // A settings file edited by hand (or by a later version) could hold any
    // number; images are never resized beyond what the menu offers.
    const int percent = juce::jlimit (minimumScale, maximumScale, preferences->getIntValue ("scale", 100));
    // A stored 250 is cut to 200 and gives 2.0; a stored 50 gives 1.0.
    return (float) percent / 100.0f;
}

void BasePluginEditor::rescale (float factor)
{
    const auto [w, h] = getContentSize();
    const int sw = (int) ((float) w * factor);
    const int sh = (int) ((float) h * factor);
    const auto b = getContentBorder();

    viewportContainer->setBounds (b.getLeft(), b.getTop(), sw, sh);
    viewport->setSize (sw, sh);
    for (auto* child : viewport->getChildren())
        scaleChild (*child, factor);

    // The frame always starts at the editor's top-left corner: where a host puts the
    // editor's window, and where a window smaller than asked for is clipped or scrolled
    // from, in either format (a VST2 host's socket keeps the editor's window at its
    // origin). The editor asks for a new size only when the frame's size changes: asking
    // again for the same size makes a host that keeps its window wider than the editor
    // (Ardour: its toolbar) shrink and widen it again on every preference change.
    const juce::Rectangle<int> frame (b.getLeftAndRight() + sw, b.getTopAndBottom() + sh);
    const bool frameChanged = frame != frameBounds;
    frameBounds = frame;
    if (frameChanged && getLocalBounds() != frame)
        setSize (frame.getWidth(), frame.getHeight());
    else
        resized();
}

void BasePluginEditor::preferencesChanged()
{
    if (isScalable())
        rescale (getScaleFromPreferences());
}

void BasePluginEditor::applyInitialScale()
{
    // preferencesChanged does nothing for a fixed-size editor, so it gets its only layout here; a
    // scalable one gets its layout from the call below.
    if (! isScalable())
        rescale (1.0f);
    preferencesChanged();
}

bool BasePluginEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return presetManager != nullptr && files.size() == 1 && presetManager->isValidPresetFile (juce::File (files[0]));
}

void BasePluginEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    if (presetManager != nullptr)
        setDropHighlight (true);
}

void BasePluginEditor::fileDragMove (const juce::StringArray&, int, int)
{
    if (presetManager != nullptr)
        setDropHighlight (true);
}

void BasePluginEditor::fileDragExit (const juce::StringArray&)
{
    if (presetManager != nullptr)
        setDropHighlight (false);
}

void BasePluginEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (presetManager == nullptr || files.isEmpty())
        return;
    if (! presetManager->loadDroppedPresetFile (juce::File (files[0])))
        showWarningMessage ("Failed to load preset");
    // The drop ends the drag, so the highlight goes whether or not the preset loaded.
    setDropHighlight (false);
}

void BasePluginEditor::setDropHighlight (bool on)
{
    // Drag moves arrive repeatedly; only a real change repaints and switches the cursor.
    if (on == dropHighlight)
        return;
    dropHighlight = on;
    repaint();
    setMouseCursor (on ? juce::MouseCursor::CopyingCursor : juce::MouseCursor::NormalCursor);
}
} // namespace QN
