// main() of every GoogleTest program: a scratch HOME (set before JUCE starts, so neither
// our code nor a hosted plug-in writes into the real home), JUCE's message thread on the
// main thread (ScopedJuceInitialiser_GUI inside a global environment, never a static),
// and the product folders redirected under the scratch folder.
#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace QN::Test
{
namespace
{
juce::File scratch;
int rootCounter = 0;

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
    char pattern[] = "/tmp/qn-test-home-XXXXXX";
    const char* dir = ::mkdtemp (pattern);
    if (dir == nullptr)
        return 2;
    const std::string home (dir);
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    QN::Test::scratch = juce::File (juce::String (home));

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new QN::Test::JuceEnvironment());
    const int result = RUN_ALL_TESTS();

    if (std::getenv ("QN_KEEP_TEST_HOME") == nullptr)
        QN::Test::scratch.deleteRecursively();
    return result;
}
