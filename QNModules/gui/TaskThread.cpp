/*
 * Runs work on a background thread behind a small modal window with a message and a spinner, and
 * builds the update check on top of that. launch() starts the thread, a polling timer and the
 * window, then pumps messages until timerCallback() sees that the work has ended or the window is
 * no longer modal. That callback waits for the thread, hides the window and calls finished() on
 * the message thread. The check writes its result in run() and reads it in finished(), after the
 * wait, so it needs no lock.
 */
#include "QNModules/gui/TaskThread.h"

#include "QNModules/core/MessageBoxes.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/DesktopServices.h"
#include "QNModules/gui/ParamComponent.h"

namespace QN
{
int getPreferredUpdateChannel()
{
    // The shared object is created if nobody else holds it and released again on return.
    juce::SharedResourcePointer<UserPreferences> preferences;
    return preferences->getIntValue ("updateChannel", 1);
}

//============================================================================== spinner
void Spinner::visibilityChanged()
{
    // The timer runs just while the spinner can be seen.
    if (isVisible())
        startTimer (30);
    else
        stopTimer();
}

void Spinner::paint (juce::Graphics& g) { paintAt (g, juce::Time::getMillisecondCounter()); }

void Spinner::paintAt (juce::Graphics& g, juce::uint32 milliseconds)
{
    // One turn takes 800 ms in 16 steps of 50 ms: at 1000 ms, t is 200 and the phase 4. Working
    // from the clock keeps the speed steady when repaints are late.
    const int t = (int) (milliseconds % 800u);
    const int phase = (int) ((double) t / 800.0 * 16.0);
    const int h = getHeight();
    const float cx = (float) ((getWidth() - h) / 2) + (float) h / 2.0f;
    const float cy = (float) h / 2.0f, r = (float) h / 2.0f;
    const float thickness = h > 22 ? 1.5f : 1.0f;
    for (int i = 1; i <= 16; ++i)
    {
        const float angle = (float) (phase - 1 + i) * juce::MathConstants<float>::twoPi / 16.0f;
        // Opacity rises from 16 for the first spoke to 255 for the last, so the darkest one leads
        // and the others fade out behind it.
        g.setColour (juce::Colour (0xFF000000).withAlpha ((juce::uint8) juce::roundToInt (255.0 * i / 16.0)));
        // A spoke at twelve o'clock, from the rim to half the radius, which is then turned into
        // place around the centre.
        juce::Line<float> spoke (cx, cy - r, cx, cy - r / 2.0f);
        const auto rotation = juce::AffineTransform::rotation (angle, cx, cy);
        spoke.applyTransform (rotation);
        g.drawLine (spoke, thickness);
    }
}

//============================================================================== window
TaskWindow::TaskWindow (const juce::String& message, juce::Component* centreOn)
    : juce::TopLevelWindow (message, false)
{
    label = std::make_unique<juce::Label> (juce::String(), message);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (*label);
    spinner = std::make_unique<Spinner>();
    addAndMakeVisible (*spinner);
    setAlwaysOnTop (true);
    setOpaque (false);

    // 52 covers the two 16-pixel margins used in resized() and leaves 20 pixels to spare for the
    // label. The height of 88 is 16 + 20 + 8 + 28 + 16.
    const int width = (int) std::ceil (label->getFont().getStringWidthFloat (message)) + 52;
    // A component that is not showing has no useful screen position, so the window then goes to
    // the middle of the screen.
    if (centreOn != nullptr && centreOn->isShowing())
        setBounds (juce::Rectangle<int> (width, 88).withCentre (centreOn->getScreenBounds().getCentre()));
    else if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (width, 88);
    else
        setSize (width, 88);
    if (isDesktopAvailable())
        addToDesktop();
}

TaskWindow::~TaskWindow()
{
    spinner.reset();
    label.reset();
}

int TaskWindow::getDesktopWindowStyleFlags() const { return juce::ComponentPeer::windowHasDropShadow; }

void TaskWindow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

void TaskWindow::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;
    column.alignItems = juce::FlexBox::AlignItems::stretch;
    column.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    column.items.add (juce::FlexItem (*label).withHeight (20.0f));
    column.items.add (juce::FlexItem().withHeight (8.0f));
    column.items.add (juce::FlexItem (*spinner).withHeight (28.0f));
    column.performLayout (juce::Rectangle<int> (16, 16, juce::jmax (0, getWidth() - 32), juce::jmax (0, getHeight() - 32)));
}

//============================================================================== task
TaskThread::TaskThread (const juce::String& message, juce::Component* centreOn) : juce::Thread ("TaskThread")
{
    window = std::make_unique<TaskWindow> (message, centreOn);
}

TaskThread::~TaskThread()
{
    // The work ends by itself (the check has its own time-outs); it is never killed.
    stopThread (-1);
    window.reset();
}

void TaskThread::launch()
{
    // Must run on the message thread. The timer has to be started before the loop, which would
    // otherwise end at once.
    launching = true;
    startThread();
    startTimer (100);
    window->setVisible (true);
    // The window is not deleted on dismissal, because the unique_ptr owns it.
    window->enterModalState (true, nullptr, false);
    while (isTimerRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    launching = false;
    // With selfDelete set the task must come from new, and nothing may touch it after this line.
    if (selfDelete)
        delete this;
}

void TaskThread::timerCallback()
{
    if (isThreadRunning() && window->isCurrentlyModal())
        return;
    // Stopped first, because finished() may open a modal box whose message loop would call this
    // method again. launch() still does not go on before finished() has returned, as its loop is
    // waiting inside this callback.
    stopTimer();
    // Has to be read before the wait, after which the thread is never running.
    stoppedEarly = isThreadRunning();
    // Waits for the work to end instead of killing the thread (a killed thread can leave
    // locks held and memory half-written); asked to stop, the work ends soon (a check
    // aborts its request).
    signalThreadShouldExit();
    // This blocks the message thread, so the work must not wait for that thread in turn.
    waitForThreadToExit (-1);
    window->exitModalState (1);
    window->setVisible (false);
    finished();
}

//============================================================================== update check
CheckUpdateTask::CheckUpdateTask (const juce::String& message, juce::Component* centreOn, UpdateChannel channelToCheck)
    : TaskThread (message, centreOn), channel (channelToCheck)
{
    // As a listener of its own thread the task is told when timerCallback() signals the thread to
    // exit.
    addListener (this);
}

CheckUpdateTask::~CheckUpdateTask()
{
    // Needed here as well as in the base class: run() uses members of this class, which are
    // already destroyed when the base destructor runs.
    stopThread (-1);
    removeListener (this);
}

void CheckUpdateTask::run() { result = updateManager->performCheck (channel, true, &requestCanceller); }

void CheckUpdateTask::finished()
{
    // Closed before the answer came: the check was called off, there is nothing to tell.
    if (wasStoppedEarly())
        return;
    auto& services = getDesktopServices();
    if (! result.has_value())
    {
        // Modal like the other outcomes, so launch() returns only once it was read.
        services.showMessage (juce::MessageBoxIconType::WarningIcon, getProductName(),
                              messageWithDetail ("Failed to check for updates", errorTextOf (result.error())));
        return;
    }
    // Declining the question, or having no update information, ends the task without opening
    // anything.
    if (updateManager->isUpdateAvailable())
    {
        if (services.askOkCancel (juce::MessageBoxIconType::QuestionIcon, "Update available",
                                  "An update is available, do you want to download it now?", "Download", "Cancel"))
            if (auto info = updateManager->getUpdateInfo())
                services.openUrl (info->url);
        return;
    }
    services.showMessage (juce::MessageBoxIconType::InfoIcon, "Up-to-date",
                          "You currently have the latest version installed");
}
} // namespace QN
