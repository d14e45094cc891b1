// main() of every GoogleTest program: a scratch HOME (set before JUCE starts, so neither
// our code nor a hosted plug-in writes into the real home), JUCE's message thread on the
// main thread (ScopedJuceInitialiser_GUI inside a global environment, never a static),
// and the product folders redirected under the scratch folder. With a display (Xvfb), an
// X error handler that logs and carries on: without one, Xlib's default handler ends the
// program on the first error (a BadAtom when no window manager runs). A program that is
// ended by exit() while its tests run says so, with the calling stack: Xlib ends a program
// that way, with status 1 and nothing printed, when the X server connection breaks.
#include "tests/support/ScratchHome.h"
#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <memory>
#include <set>
#include <utility>
#include <unistd.h>

#include <X11/Xlib.h>

namespace QN::Test
{
namespace
{
juce::File scratch;
int rootCounter = 0;
std::atomic<bool> testsRunning { false };

void reportExitWhileTestsRun()
{
    if (! testsRunning.load())
        return;
    static const char message[] = "test program: exit() was called while the tests ran; called from:\n";
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, sizeof (message) - 1);
    void* frames[64];
    ::backtrace_symbols_fd (frames, ::backtrace (frames, 64), STDERR_FILENO);
}

FolderRoots rootsUnder (const juce::File& folder)
{
    return { folder.getChildFile ("commonDocuments"), folder.getChildFile ("commonAppData"),
             folder.getChildFile ("userDocuments") };
}

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        setFolderRootsForTesting (rootsUnder (scratch.getChildFile ("roots")));
    }

    void TearDown() override
    {
        resetFolderRoots();
        initialiser.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

int logXError (Display* display, XErrorEvent* event)
{
    // Each kind of error is logged once: without a window manager, every window repeats them.
    static std::set<std::pair<int, int>> seen;
    if (! seen.insert ({ (int) event->error_code, (int) event->request_code }).second)
        return 0;
    char text[128] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::fprintf (stderr, "X error ignored: %s (request %d.%d)\n", text, (int) event->request_code, (int) event->minor_code);
    return 0;
}
} // namespace

juce::File scratchHome() { return scratch; }

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (1, milliseconds));
}

bool pumpUntil (std::function<bool()> predicate, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return predicate();
        pumpMessages (5);
    }
    return true;
}

bool deliverPostedMessages (int timeoutMilliseconds)
{
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { reached->store (true); });
    return pumpUntil ([reached] { return reached->load(); }, timeoutMilliseconds);
}

ScopedFolderRoots::ScopedFolderRoots()
    : root (scratch.getChildFile ("roots-" + juce::String (++rootCounter))),
      roots (rootsUnder (root)),
      previous (getFolderRoots())
{
    root.deleteRecursively();
    root.createDirectory();
    setFolderRootsForTesting (roots);
}

ScopedFolderRoots::~ScopedFolderRoots()
{
    setFolderRootsForTesting (previous);
    root.deleteRecursively();
}
} // namespace QN::Test

int main (int argc, char** argv)
{
    const auto home = QN::Test::makeScratchHome ("/tmp/qn-test-home-XXXXXX");
    if (home.empty())
    {
        std::perror ("test program: cannot make a scratch home under /tmp");
        return 2;
    }
    QN::Test::scratch = juce::File (juce::String (home));

    if (const char* display = std::getenv ("DISPLAY"); display != nullptr && *display != 0)
        XSetErrorHandler (QN::Test::logXError);
    else
        // Without a display the program stays without one: JUCE would otherwise open ":0",
        // which can be the short-lived Xvfb of a test running beside this one, and that
        // server's exit would then end this program with an X I/O error.
        setenv ("DISPLAY", "unix:65000", 1);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new QN::Test::JuceEnvironment());
    std::atexit (QN::Test::reportExitWhileTestsRun);
    QN::Test::testsRunning = true;
    const int result = RUN_ALL_TESTS();
    QN::Test::testsRunning = false;

    if (std::getenv ("QN_KEEP_TEST_HOME") == nullptr)
        QN::Test::scratch.deleteRecursively();
    return result;
}
