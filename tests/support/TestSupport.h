#pragma once
// Helpers for test programs that link qn_test_support (its main() provides a JUCE
// message thread and a scratch HOME; see TestMain.cpp).
#include "QNModules/core/ProductIdentity.h"

#include <juce_events/juce_events.h>

namespace QN::Test
{
/** The scratch folder that stands in for HOME during this test program (removed at exit). */
juce::File scratchHome();

/** Runs the message loop for about the given time (delivers async messages, timers, broadcasts). */
void pumpMessages (int milliseconds = 50);

/** Runs the message loop until the predicate holds or the time-out passes; returns the predicate.
    It returns as soon as the predicate holds, so the default bound is generous: a scan or a
    message from another thread may take seconds on a loaded machine or under a sanitizer. */
bool pumpUntil (std::function<bool()> predicate, int timeoutMilliseconds = 10000);

/** Runs the message loop until every message posted to it before this call has been
    delivered (a marker posted now comes after them: the queue keeps its order); false when
    that takes longer than the time-out. */
bool deliverPostedMessages (int timeoutMilliseconds = 10000);

/** Redirects the product folders into a fresh, empty folder for its lifetime:
    <root>/commonDocuments, <root>/commonAppData, <root>/userDocuments. */
class ScopedFolderRoots
{
public:
    ScopedFolderRoots();
    ~ScopedFolderRoots();
    const juce::File& getRoot() const noexcept { return root; }
    const FolderRoots& getRoots() const noexcept { return roots; }

private:
    juce::File root;
    FolderRoots roots;
    FolderRoots previous;
};
} // namespace QN::Test
