// Which size a VST2 editor takes in its host's window, against simulated hosts that answer
// each size the editor takes as real ones do: at once or a few looks later, with a minimum
// size of their own (Ardour's toolbar), with a margin on every size (Ardour's socket is 6
// pixels taller than any size asked for), smaller than the editor, or enlarged later by the
// user.
#include "QNModules/core/HostWindowFollower.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
using P = juce::Point<int>;

/** A host window that answers each size asked of it `delay` looks later, with at least
    `minimum` and `margin` added, and at most `maximum`. */
struct SimulatedHost
{
    P window, minimum, margin, maximum { 1 << 14, 1 << 14 };
    int delay = 0;
    std::deque<std::pair<int, P>> answers;   // (look at which it lands, window then)
    int requests = 0;

    P answer (P asked) const
    {
        return { juce::jlimit (minimum.x, maximum.x, asked.x + margin.x), juce::jlimit (minimum.y, maximum.y, asked.y + margin.y) };
    }
    void ask (int look, P size)
    {
        ++requests;
        answers.emplace_back (look + delay, answer (size));
    }
    void advance (int look)
    {
        while (! answers.empty() && answers.front().first <= look)
        {
            window = answers.front().second;
            answers.pop_front();
        }
    }
};

struct Run
{
    P editor;
    int requests = 0;
};

/** Opens the editor at `frame` in `host` (which sizes its window from the frame, as from the
    editor's rectangle) and looks `looks` times, the editor taking each size it is told. */
Run follow (QN::HostWindowFollower& follower, SimulatedHost& host, P frame, P& editor, int looks, int firstLook = 0)
{
    Run run;
    for (int look = firstLook; look < firstLook + looks; ++look)
    {
        host.advance (look);
        const auto size = follower.look (frame, editor, host.window);
        if (size != editor)
        {
            editor = size;
            host.ask (look, size);
        }
    }
    run.editor = editor;
    run.requests = host.requests;
    return run;
}

TEST (HostWindowFollower, TakesTheHostsRoomButNotWhatItAddsToEverySize)
{
    const P frame (321, 424);
    struct Case
    {
        const char* host;
        P minimum, margin, maximum;
        int delay;
        P editor, window;   // where the editor and the host's window settle
        int maxRequests;
    } cases[] {
        { "exact, at once", {}, {}, { 1 << 14, 1 << 14 }, 0, frame, frame, 0 },
        { "toolbar minimum, at once", { 392, 440 }, {}, { 1 << 14, 1 << 14 }, 0, { 392, 440 }, { 392, 440 }, 1 },
        { "toolbar minimum, 3 looks late", { 392, 440 }, {}, { 1 << 14, 1 << 14 }, 3, { 392, 440 }, { 392, 440 }, 1 },
        { "toolbar and 6 more on every size", { 392, 0 }, { 0, 6 }, { 1 << 14, 1 << 14 }, 0, { 392, 424 }, { 392, 430 }, 2 },
        { "toolbar and 6 more, 2 looks late", { 392, 0 }, { 0, 6 }, { 1 << 14, 1 << 14 }, 2, { 392, 424 }, { 392, 430 }, 2 },
        { "6 more, 15 looks late", {}, { 0, 6 }, { 1 << 14, 1 << 14 }, 15, frame, { 321, 430 }, 2 },
        { "toolbar and 20 more", { 392, 0 }, { 0, 20 }, { 1 << 14, 1 << 14 }, 1, { 392, 424 }, { 392, 444 }, 2 },
        { "smaller than the frame", {}, {}, { 281, 394 }, 0, frame, { 281, 394 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        QN::HostWindowFollower follower;
        SimulatedHost host { {}, c.minimum, c.margin, c.maximum, c.delay };
        host.window = host.answer (frame);   // the window the host made from the editor's rectangle
        P editor = frame;
        const auto run = follow (follower, host, frame, editor, 200);
        EXPECT_EQ (run.editor, c.editor);
        EXPECT_EQ (host.window, c.window);
        EXPECT_LE (run.requests, c.maxRequests);
    }
}

TEST (HostWindowFollower, FollowsAWindowTheHostEnlargesOrShrinksOnItsOwnAndANewFrame)
{
    QN::HostWindowFollower follower;
    P frame (321, 424), editor = frame;
    SimulatedHost host { {}, { 392, 0 }, { 0, 6 }, { 1 << 14, 1 << 14 }, 2 };
    host.window = host.answer (frame);
    follow (follower, host, frame, editor, 100);
    ASSERT_EQ (editor, P (392, 424));
    EXPECT_EQ (follower.getHostMargin(), P (0, 6));

    // The user drags the window larger: all of it but the host's 6 pixels, and no chase.
    host.window = { 500, 600 };
    const int before = host.requests;
    follow (follower, host, frame, editor, 100, 100);
    EXPECT_EQ (editor, P (500, 594));
    EXPECT_EQ (host.window, P (500, 600));
    EXPECT_LE (host.requests - before, 1);

    // Then smaller than the frame (with no toolbar left to keep it wide): the editor keeps
    // its frame, and the host answers that with its 6 pixels more.
    host.minimum = {};
    host.window = { 300, 400 };
    follow (follower, host, frame, editor, 100, 200);
    EXPECT_EQ (editor, frame);
    EXPECT_EQ (host.window, P (321, 430));

    // A larger frame (the scale preference) that the host answers with 6 more: kept as it is.
    frame = { 634, 794 };
    editor = frame;
    host.ask (300, frame);
    follow (follower, host, frame, editor, 100, 300);
    EXPECT_EQ (editor, frame);
    EXPECT_EQ (host.window, P (634, 800));
}
TEST (HostWindowFollower, ANewEditorInTheWindowTheHostKeptFromTheLastOneTakesWhatTheLastOneHad)
{
    // Ardour, destroying plug-in windows on close, gives the next editor the window it last
    // made, which holds its 6 pixels: every new editor, told the margin that the last one
    // learned, takes what the last one had without asking for anything.
    const P frame (321, 424);
    SimulatedHost host { {}, { 392, 0 }, { 0, 6 }, { 1 << 14, 1 << 14 }, 2 };
    host.window = host.answer (frame);
    P margin, first;
    for (int opening = 0; opening < 5; ++opening)
    {
        SCOPED_TRACE (opening);
        QN::HostWindowFollower follower (margin);
        P editor = frame;
        const int before = host.requests;
        follow (follower, host, frame, editor, 100, opening * 100);
        margin = follower.getHostMargin();
        if (opening == 0)
            first = editor;
        else
            EXPECT_LE (host.requests - before, 1);
        EXPECT_EQ (editor, first);
        EXPECT_EQ (host.window, P (first.x, first.y + 6));
    }
    EXPECT_EQ (first, P (392, 424));

    // The host enlarged by the user, then a new editor: the room is the user's, the 6
    // pixels the host's.
    host.window = { 500, 606 };
    QN::HostWindowFollower next (margin);
    P editor = frame;
    follow (next, host, frame, editor, 100, 1000);
    EXPECT_EQ (editor, P (500, 600));
    EXPECT_EQ (host.window, P (500, 606));
}
} // namespace
