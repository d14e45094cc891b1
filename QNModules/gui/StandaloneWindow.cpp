/*
 * Hosts a product's editor in a desktop window and runs the application around it. StandaloneApp
 * opens the settings and creates the window; the window creates the wrapper, then the content,
 * which takes the editor from the wrapper's processor and follows its size. A change of the
 * muted-input value shows or hides the notice and refits the content. Teardown runs the other way:
 * the content goes before the wrapper, and the window goes before the settings are saved.
 */
#include "QNModules/gui/StandaloneWindow.h"

#include "QNModules/core/ProductIdentity.h"
#include "QNModules/gui/ParamComponent.h"

namespace QN
{
void showStandaloneAudioSettings()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<StandaloneWindow*> (desktop.getComponent (i)))
        {
            // The search ends at the first standalone window, even when it has no wrapper to ask.
            if (auto* wrapper = window->getWrapper())
                wrapper->showAudioSettings();
            return;
        }
}

//============================================================================== notice
StandaloneWindow::MainContentComponent::NotificationArea::NotificationArea (std::function<void()> openSettings)
{
    setOpaque (true);
    notification.setColour (juce::Label::textColourId, juce::Colours::black);
    settingsButton.onClick = std::move (openSettings);
    addAndMakeVisible (notification);
    addAndMakeVisible (settingsButton);
}

void StandaloneWindow::MainContentComponent::NotificationArea::paint (juce::Graphics& g)
{
    auto r = getLocalBounds();
    g.setColour (juce::Colour (0xFFB8860B));
    g.fillRect (r.removeFromBottom (1));
    g.setColour (juce::Colour (0xFFFAFAD2));
    g.fillRect (r);
}

void StandaloneWindow::MainContentComponent::NotificationArea::resized()
{
    // At 300 x 30 the inset leaves 290 x 20: 70 for the button at the right and 220 for the label.
    auto r = getLocalBounds().reduced (5);
    settingsButton.setBounds (r.removeFromRight (70));
    notification.setBounds (r);
}

//============================================================================== content
StandaloneWindow::MainContentComponent::MainContentComponent (StandaloneWindow& o)
    : owner (o), notification ([&o] {
          if (auto* w = o.getWrapper())
              w->showAudioSettings();
      })
{
    auto* wrapper = owner.getWrapper();
    auto* processor = wrapper != nullptr ? wrapper->getProcessor() : nullptr;
    if (processor != nullptr)
    {
        // A processor without an editor, or one that returns null, gets the generic parameter
        // editor instead.
        editor.reset (processor->hasEditor() ? processor->createEditorIfNeeded() : nullptr);
        if (editor == nullptr)
            editor = std::make_unique<juce::GenericAudioProcessorEditor> (*processor);
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }
    addChildComponent (notification);
    if (wrapper != nullptr && wrapper->getProcessorHasPotentialFeedbackLoop())
    {
        // referTo shares the wrapper's value, so a change made elsewhere arrives in valueChanged.
        // Adding the listener does not report the present state, so it is read once below.
        inputMutedValue.referTo (wrapper->getMuteInputValue());
        inputMutedValue.addListener (this);
        shouldShowNotification = (bool) inputMutedValue.getValue();
    }
    updateSize();
}

StandaloneWindow::MainContentComponent::~MainContentComponent()
{
    inputMutedValue.removeListener (this);
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The processor must hear of the editor's end while both still exist, so this comes before
        // the reset and needs the wrapper alive.
        if (auto* wrapper = owner.getWrapper())
            if (auto* processor = wrapper->getProcessor())
                processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
}

void StandaloneWindow::MainContentComponent::updateSize()
{
    notification.setVisible (shouldShowNotification);
    // An 800 x 500 editor with the notice makes 800 x 530; without an editor the width is 300.
    const int w = editor != nullptr ? editor->getWidth() : 300;
    const int h = (editor != nullptr ? editor->getHeight() : 0) + (shouldShowNotification ? NotificationArea::height : 0);
    // setSize lays nothing out when the size is unchanged, so resized is then called directly to
    // place the children.
    if (getWidth() != w || getHeight() != h)
        setSize (w, h);
    else
        resized();
}

void StandaloneWindow::MainContentComponent::resized()
{
    auto r = getLocalBounds();
    if (shouldShowNotification)
        notification.setBounds (r.removeFromTop (NotificationArea::height));
    // Only the position is set: the editor's size is its own and drives this component, not the
    // reverse.
    if (editor != nullptr)
        editor->setTopLeftPosition (r.getX(), r.getY());
}

void StandaloneWindow::MainContentComponent::valueChanged (juce::Value& value)
{
    shouldShowNotification = (bool) value.getValue();
    updateSize();
}

void StandaloneWindow::MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored, as resized moves the editor itself.
    if (wasResized)
        updateSize();
}

//============================================================================== window
std::optional<juce::Point<int>> StandaloneWindow::readStoredPosition (juce::PropertySet& settings)
{
    const int x = settings.getIntValue ("windowX", -100), y = settings.getIntValue ("windowY", -100);
    if (x == -100 || y == -100)
        return std::nullopt;
    return juce::Point<int> (x, y);
}

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                                    juce::PropertySet* settings, bool takeOwnership,
                                    const juce::String& preferredDefaultDeviceName,
                                    const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetup,
                                    const juce::Array<StandaloneWrapper::ChannelConfiguration>& channels,
                                    bool autoOpenMidiDevices)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            false)
{
    setUsingNativeTitleBar (true);
    setName (getProductName() + " (v" + versionString + ")");
    // Must exist before the content, whose constructor asks the window for it.
    wrapper = std::make_unique<StandaloneWrapper> (settings, takeOwnership, preferredDefaultDeviceName, preferredSetup,
                                                   channels, autoOpenMidiDevices);
    // The window takes the content's size here, so the placing below already works with the right
    // width and height.
    setContentOwned (new MainContentComponent (*this), true);

    const auto stored = settings != nullptr ? readStoredPosition (*settings) : std::nullopt;
    if (stored.has_value())
        setBoundsConstrained (getBounds().withPosition (*stored));
    else if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (getWidth(), getHeight());
    if (isDesktopAvailable())
        addToDesktop();
}

StandaloneWindow::~StandaloneWindow()
{
    if (auto* settings = wrapper != nullptr ? wrapper->getSettings() : nullptr)
    {
        settings->setValue ("windowX", getX());
        settings->setValue ("windowY", getY());
    }
    if (wrapper != nullptr)
        wrapper->saveAudioDeviceState();
    // The content's destructor reaches the processor through the wrapper, so the content must go
    // first.
    clearContentComponent();
    wrapper.reset();
}

void StandaloneWindow::closeButtonPressed()
{
    if (wrapper != nullptr)
        wrapper->savePluginState();
    juce::JUCEApplicationBase::quit();
}

//============================================================================== application
StandaloneApp::StandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getProductName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    // Set before initialise asks for the user settings, which are opened with these options.
    appProperties.setStorageParameters (options);
}

const juce::String StandaloneApp::getApplicationName() { return getProductName(); }
const juce::String StandaloneApp::getApplicationVersion() { return versionString; }

void StandaloneApp::initialise (const juce::String&)
{
    // The last argument leaves the settings with appProperties, which outlives the window.
    mainWindow = std::make_unique<StandaloneWindow> (getProductName(), juce::Colour (0xFF000000),
                                                     appProperties.getUserSettings(), false);
    mainWindow->setVisible (true);
}

void StandaloneApp::shutdown()
{
    // The window writes its position into the settings as it is destroyed, so saving comes after.
    mainWindow.reset();
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        if (auto* wrapper = mainWindow->getWrapper())
            wrapper->savePluginState();
    // Cancelled dialogs need the message loop to finish closing, so the quit is tried again every
    // 100 ms until none is left. The callback looks the application up afresh, as it may be gone
    // by then.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }
    quit();
}
} // namespace QN
