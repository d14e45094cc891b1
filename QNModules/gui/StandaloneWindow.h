/*
 * Declares a chain of ownership: the application owns the window, the window owns the wrapper and
 * the content, and the content owns the editor and holds a plain reference back to the window. The
 * content gets at the processor only through that reference, so the window has to outlive it and
 * make the wrapper first. The content listens to its editor for size and to a shared value for the
 * notice, and both lead to updateSize.
 */
#pragma once
// The standalone application: its main window shows the product's editor above
// an optional notice that audio input is muted, and remembers its position.
#include "QNModules/gui/StandaloneWrapper.h"

namespace QN
{
class StandaloneWindow : public juce::DocumentWindow
{
public:
    // Sized from the inside out: the editor decides the size, and the window follows the content.
    class MainContentComponent : public juce::Component,
                                 private juce::Value::Listener,
                                 private juce::ComponentListener
    {
    public:
        class NotificationArea : public juce::Component
        {
        public:
            static constexpr int height = 30;
            explicit NotificationArea (std::function<void()> openSettings);
            void paint (juce::Graphics&) override;
            void resized() override;

            juce::Label notification { "notification", "Audio input is muted to avoid feedback loop" };
            juce::TextButton settingsButton { "Settings..." };
        };

        explicit MainContentComponent (StandaloneWindow& owner);
        ~MainContentComponent() override;

        void resized() override;
        bool isNoticeShown() const noexcept { return shouldShowNotification; }
        juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
        NotificationArea& getNotice() noexcept { return notification; }

    private:
        void valueChanged (juce::Value&) override;
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
        void updateSize();

        StandaloneWindow& owner;
        NotificationArea notification;
        // Owned here though the processor may have created it, so the processor is told with
        // editorBeingDeleted before it is destroyed.
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::Value inputMutedValue;
        // Follows inputMutedValue, and stays false when the wrapper reports no potential feedback
        // loop.
        bool shouldShowNotification = false;
    };

    // settings may be null: no stored position is then read, and the window is centred if there is
    // a primary display.
    StandaloneWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings,
                      bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName = {},
                      const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetup = nullptr,
                      const juce::Array<StandaloneWrapper::ChannelConfiguration>& channels = {},
                      bool autoOpenMidiDevices = false);
    ~StandaloneWindow() override;

    void closeButtonPressed() override;

    StandaloneWrapper* getWrapper() const noexcept { return wrapper.get(); }
    MainContentComponent* getMainContent() const { return dynamic_cast<MainContentComponent*> (getContentComponent()); }

    /** The stored position, when both keys hold one (-100 means none). */
    static std::optional<juce::Point<int>> readStoredPosition (juce::PropertySet& settings);

private:
    // Reset by the destructor after the content, which still uses it while closing its editor.
    std::unique_ptr<StandaloneWrapper> wrapper;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};

/** The application object of a product's standalone build. */
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    // Declared before mainWindow and so destroyed after it: the window is handed the settings as a
    // plain pointer.
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneWindow> mainWindow;
};

/** Opens the audio settings of the first standalone window on the desktop (when there is one). */
void showStandaloneAudioSettings();
} // namespace QN
