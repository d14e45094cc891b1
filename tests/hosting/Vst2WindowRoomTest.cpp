// Each built VST2 plug-in's editor in a window that its host makes larger or smaller than
// the editor asked for, as Ardour does it: through the plug-in's own entry point and
// dispatcher, the editor embedded in a window of the host's (this program's own X
// connection), which keeps a minimum size (Ardour: its toolbar's width). Seen from the
// host's side, on the X server: every pixel of the host's window is the editor's (none shows
// the host window's own colour), the editor's picture is unchanged from the top-left corner
// (a smaller window clips it), and the room shows our surface beside the face and black
// elsewhere. And a host that answers every size with a larger window (Ardour's socket is 6
// pixels taller than any size asked for) does not make the editor chase it, yet a window the
// host enlarges on its own later (a user dragging its edge) is followed.
#include "tests/hosting/HostedModules.h"
#include "tests/support/EditorRoom.h"
#include "tests/support/EditorSnapshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Module = QN::Test::Hosted;

// The few parts of the VST2 ABI a host needs to show an editor.
struct Effect;
using Dispatcher = intptr_t (*) (Effect*, int32_t, int32_t, intptr_t, void*, float);
using HostCallback = intptr_t (*) (Effect*, int32_t, int32_t, intptr_t, void*, float);
struct Effect
{
    int32_t magic;
    Dispatcher dispatcher;
};
struct Rect
{
    int16_t top, left, bottom, right;
};
enum : int32_t { effOpen = 0, effClose = 1, effEditGetRect = 13, effEditOpen = 14, effEditClose = 15, effEditIdle = 19 };
enum : int32_t { audioMasterVersion = 1, audioMasterSizeWindow = 15, audioMasterCanDo = 37 };

/** The host's window: its own colour shows wherever the plug-in leaves it unpainted. */
constexpr unsigned long hostColour = 0xff00ff;

/** The host: an X window of its own that keeps a minimum size and may add a margin to every
    size the plug-in asks for. */
struct Host
{
    ::Display* display = nullptr;
    ::Window window = 0;
    int minWidth = 0, minHeight = 0, margin = 0;
    int maxWidth = 1 << 14, maxHeight = 1 << 14;
    juce::Point<int> reopenAt;   ///< when set, the size the window opens at (the last one's, as Ardour keeps it)
    std::vector<std::pair<int, int>> requests;

    void open (int width, int height)
    {
        display = ::XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        const int w = reopenAt.x > 0 ? reopenAt.x : std::clamp (width, minWidth, maxWidth);
        const int h = reopenAt.y > 0 ? reopenAt.y : std::clamp (height + margin, minHeight, maxHeight);
        window = ::XCreateSimpleWindow (display, DefaultRootWindow (display), 20, 20, (unsigned) w, (unsigned) h, 0, 0, hostColour);
        ::XMapWindow (display, window);
        ::XSync (display, False);
    }

    void sizeWindow (int width, int height)
    {
        requests.emplace_back (width, height);
        resize (std::clamp (width, minWidth, maxWidth), std::clamp (height + margin, minHeight, maxHeight));
    }

    void resize (int width, int height)
    {
        ::XResizeWindow (display, window, (unsigned) width, (unsigned) height);
        ::XSync (display, False);
    }

    juce::Point<int> size() const
    {
        ::Window root;
        int x, y;
        unsigned w = 0, h = 0, border, depth;
        ::XGetGeometry (display, window, &root, &x, &y, &w, &h, &border, &depth);
        return { (int) w, (int) h };
    }

    /** A point of the host's window on the screen. */
    juce::Point<int> onScreen (juce::Point<int> local) const
    {
        int x = 0, y = 0;
        ::Window child;
        ::XTranslateCoordinates (display, window, DefaultRootWindow (display), local.x, local.y, &x, &y, &child);
        return { x, y };
    }

    /** The pointer to a point of the host's window, as a user moves it (the X server's test
        extension), with the left button pressed and let go there when `click`. */
    void pointAt (juce::Point<int> local, bool click = false)
    {
        const auto p = onScreen (local);
        ::XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        if (click)
        {
            ::XTestFakeButtonEvent (display, 1, True, CurrentTime);
            ::XTestFakeButtonEvent (display, 1, False, 30);
        }
        ::XSync (display, False);
    }

    /** The size of the window that the plug-in put into the host's. */
    juce::Point<int> pluginWindowSize() const
    {
        ::Window root, parent, *children = nullptr;
        unsigned count = 0;
        juce::Point<int> result;
        if (::XQueryTree (display, window, &root, &parent, &children, &count) != 0 && count > 0)
        {
            int x, y;
            unsigned w = 0, h = 0, border, depth;
            ::XGetGeometry (display, children[0], &root, &x, &y, &w, &h, &border, &depth);
            result = { (int) w, (int) h };
        }
        if (children != nullptr)
            ::XFree (children);
        return result;
    }

    /** What the X server shows of the host's window, children included. */
    juce::Image capture() const
    {
        const auto s = size();
        juce::Image image (juce::Image::ARGB, s.x, s.y, false);
        if (auto* x = ::XGetImage (display, window, 0, 0, (unsigned) s.x, (unsigned) s.y, AllPlanes, ZPixmap))
        {
            juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
            for (int j = 0; j < s.y; ++j)
                for (int i = 0; i < s.x; ++i)
                    out.setPixelColour (i, j, juce::Colour ((juce::uint32) (0xff000000u | (XGetPixel (x, i, j) & 0xffffffu))));
            XDestroyImage (x);
        }
        return image;
    }

    void close()
    {
        if (display == nullptr)
            return;
        ::XDestroyWindow (display, window);
        ::XCloseDisplay (display);
        display = nullptr;
    }
};

Host* currentHost = nullptr;

intptr_t hostCallback (Effect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float)
{
    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterCanDo: return ptr != nullptr && std::strcmp ((const char*) ptr, "sizeWindow") == 0 ? 1 : 0;
        case audioMasterSizeWindow:
            if (currentHost != nullptr)
                currentHost->sizeWindow (index, (int) value);
            return 1;
        default: return 0;
    }
}

/** The "scale" preference that the next editor of any of our plug-ins opens with. */
void writeScale (int percent)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile ("Vorn Sound/Gorvane/Preferences.settings");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<settings version=\"1.0\" bundid=\"6229162667582050902\""
                          " plugver=\"66816\">\n  <scale val=\""
                          + juce::String (percent) + "\"/>\n</settings>\n");
}

class Vst2WindowRoom : public ::testing::TestWithParam<Module>
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display: run under tests/support/with-xvfb.sh";
        module = ::dlopen (GetParam().binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (module, nullptr) << ::dlerror();
        auto entry = (Effect * (*) (HostCallback)) ::dlsym (module, "VSTPluginMain");
        ASSERT_NE (entry, nullptr);
        effect = entry (hostCallback);
        ASSERT_NE (effect, nullptr);
        dispatch (effOpen);
    }

    void TearDown() override
    {
        closeEditor();
        if (effect != nullptr)
            dispatch (effClose);
        // The module stays loaded: JUCE's statics go when the process ends.
    }

    intptr_t dispatch (int32_t opcode, void* ptr = nullptr) { return effect->dispatcher (effect, opcode, 0, 0, ptr, 0.0f); }

    /** Lets the plug-in work as a host lets it: idle calls from the host's thread. */
    void idle (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            dispatch (effEditIdle);
            while (host.display != nullptr && ::XPending (host.display) > 0)
            {
                XEvent e;
                ::XNextEvent (host.display, &e);
            }
            juce::Thread::sleep (10);
        }
    }

    /** The editor's own rectangle, then the editor in the host's window, settled. */
    juce::Point<int> openEditor (int percent)
    {
        writeScale (percent);
        Rect* rect = nullptr;
        dispatch (effEditGetRect, &rect);
        EXPECT_NE (rect, nullptr);
        if (rect == nullptr)
            return {};
        const juce::Point<int> asked (rect->right - rect->left, rect->bottom - rect->top);
        host.open (asked.x, asked.y);
        currentHost = &host;
        dispatch (effEditOpen, (void*) host.window);
        idle (1500); // painted, preset scan over (the picture to compare with is taken after this)
        return asked;
    }

    void closeEditor()
    {
        if (host.display == nullptr)
            return;
        dispatch (effEditClose);
        idle (100);
        currentHost = nullptr;
        host.close();
    }

    void* module = nullptr;
    Effect* effect = nullptr;
    Host host;
};

/** What the room of this product's editor shows at a frame of `asked`: the surface beside
    the face (below the top bar, above a single pedal's bottom bar), black elsewhere. */
QN::Test::ExpectedRoom expectedRoom (const Module& m, juce::Point<int> asked)
{
    if (m.isBoard())
        return { asked, { 40, asked.y - 4 }, { { 0, 40 } } };
    return { asked, { 40, asked.y - 14 }, { { 0, 40 }, { asked.y - 30, asked.y } } };
}

TEST_P (Vst2WindowRoom, HostWindowOfAnotherSizeShowsTheEditorAndItsRoomOnly)
{
    for (int percent : { 100, 200 })
    {
        SCOPED_TRACE (percent);
        // The editor in a window just its size: its picture, to compare with.
        host = {};
        const auto asked = openEditor (percent);
        ASSERT_GT (asked.x, 100);
        const auto designed = host.capture();
        ASSERT_EQ (designed.getBounds(), juce::Rectangle<int> (asked.x, asked.y));
        closeEditor();

        // A host whose window is 71 pixels wider and 16 taller than the editor, whatever it
        // asks for; then one whose window is 40 narrower and 30 lower (the editor keeps its
        // frame, clipped at the right and the bottom).
        for (auto room : { juce::Point<int> (71, 16), juce::Point<int> (-40, -30) })
        {
            SCOPED_TRACE ("room " + room.toString().toStdString());
            host = {};
            if (room.x > 0)
            {
                host.minWidth = asked.x + room.x;
                host.minHeight = asked.y + room.y;
            }
            else
            {
                host.maxWidth = asked.x + room.x;
                host.maxHeight = asked.y + room.y;
            }
            openEditor (percent);
            // The editor looks at the host's window on its own timer: give a loaded machine time.
            QN::Test::RoomDifference difference;
            for (int tries = 0; tries < 40; ++tries)
            {
                const auto shown = host.capture();
                ASSERT_EQ (shown.getBounds(), juce::Rectangle<int> (asked.x + room.x, asked.y + room.y));
                if ((difference = QN::Test::compareWithFrame (designed, shown, expectedRoom (GetParam(), asked))).none())
                    break;
                idle (100);
            }
            EXPECT_TRUE (difference.none()) << difference;
            if (room.x < 0)
            {
                EXPECT_EQ (host.pluginWindowSize(), asked) << "a smaller host window leaves the editor its frame";
            }
            closeEditor();
        }
    }
}

/** The scale chosen in the editor's own settings menu while it is open in a host window
    that keeps a minimum size (Ardour's toolbar): the editor asks for its new frame and
    shows it, and once the frame is smaller than the host's window again, fills the window
    with its room, and leaves the scale at 100 % as the tests after it expect. */
TEST_P (Vst2WindowRoom, ScaleChosenWhileOpenInALargerHostWindow)
{
    int dummy = 0;
    host.display = ::XOpenDisplay (nullptr);
    ASSERT_NE (host.display, nullptr);
    const bool xtest = ::XTestQueryExtension (host.display, &dummy, &dummy, &dummy, &dummy);
    host.close();
    if (! xtest)
        GTEST_SKIP() << "the X server has no test extension";

    // The editor's pictures at both scales, each in a window just its size.
    std::map<int, std::pair<juce::Point<int>, juce::Image>> designed;
    for (int percent : { 100, 200 })
    {
        host = {};
        const auto asked = openEditor (percent);
        designed[percent] = { asked, host.capture() };
        closeEditor();
    }
    const auto small = designed[100].first;
    host = {};
    host.minWidth = small.x + 71;
    host.minHeight = small.y + 16;
    openEditor (100);

    // The settings menu (its button in the top bar's left corner), "Scale", then the size.
    // Where the menu's rows lie is the look-and-feel's: measured, in the editor's units.
    const auto choose = [this] (int row) {
        host.pointAt ({ 20, 20 });
        idle (300);
        host.pointAt ({ 20, 20 }, true);
        idle (800);
        host.pointAt ({ 45, 120 });
        idle (800);
        host.pointAt ({ 195, 120 });
        idle (400);
        host.pointAt ({ 195, 120 + 22 * row });
        idle (400);
        host.pointAt ({ 195, 120 + 22 * row }, true);
        host.pointAt ({ 1000, 1000 });   // away, so that no popup of the editor lies over its window
    };
    const auto settles = [this] (const juce::Image& picture, juce::Point<int> window, const QN::Test::ExpectedRoom& room) {
        QN::Test::RoomDifference difference;
        juce::Image shown;
        for (int tries = 0; tries < 50; ++tries)
        {
            idle (100);
            shown = host.capture();
            if (shown.getBounds() == juce::Rectangle<int> (window.x, window.y)
                && (difference = QN::Test::compareWithFrame (picture, shown, room)).none())
                return;
        }
        EXPECT_EQ (shown.getBounds(), juce::Rectangle<int> (window.x, window.y));
        EXPECT_TRUE (difference.none()) << difference;
        for (auto [name, image] : { std::pair ("designed", picture), std::pair ("shown", shown) })
            QN::Test::keepSnapshot (image, juce::String (GetParam().target) + "_" + name + ".png");
    };

    choose (4);   // 200 %
    {
        SCOPED_TRACE ("200 %");
        const auto big = designed[200].first;
        settles (designed[200].second, { std::max (big.x, host.minWidth), std::max (big.y, host.minHeight) }, expectedRoom (GetParam(), big));
        EXPECT_EQ (host.pluginWindowSize(), big);
    }
    choose (0);   // 100 %
    {
        SCOPED_TRACE ("100 %");
        settles (designed[100].second, { host.minWidth, host.minHeight }, expectedRoom (GetParam(), small));
        EXPECT_EQ (host.pluginWindowSize(), juce::Point<int> (host.minWidth, host.minHeight));
    }
}

/** (Last in this file: the plug-in keeps what a host adds to every size for its next editor,
    as it would in one host, and the tests before this one are hosts that add nothing.) */
TEST_P (Vst2WindowRoom, HostThatAddsToEverySizeIsNotChasedYetItsOwnLargerWindowIsFollowed)
{
    host = {};
    host.margin = 6;
    const auto asked = openEditor (100);
    idle (1500);
    // Two sizes of the editor's own at most (the host's first window, then that less the
    // margin it turned out to hold), each of which the wrapper tells the host once or twice;
    // then the host's window stays as it is: the editor has its own size, the host its 6
    // pixels more.
    EXPECT_LE (host.requests.size(), 4u);
    const auto settled = host.requests.size();
    idle (1500);
    EXPECT_EQ (host.requests.size(), settled);
    EXPECT_EQ (host.pluginWindowSize(), asked);
    EXPECT_EQ (host.size(), juce::Point<int> (asked.x, asked.y + host.margin));

    // The host enlarges its window on its own (a user dragging its corner): the editor takes
    // all of it but what the host adds to every size.
    const auto requests = host.requests.size();
    host.resize (asked.x + 50, asked.y + 40);
    juce::Point<int> plugin;
    for (int tries = 0; tries < 40 && (plugin = host.pluginWindowSize()) != juce::Point<int> (asked.x + 50, asked.y + 34); ++tries)
        idle (100);
    EXPECT_EQ (plugin, juce::Point<int> (asked.x + 50, asked.y + 34));
    idle (1500);
    EXPECT_LE (host.requests.size(), requests + 2);
    EXPECT_EQ (host.size(), juce::Point<int> (asked.x + 50, asked.y + 40));

    // Closed and opened again twice in the window the host kept (Ardour, destroying plug-in
    // windows on close): the new editor takes what the last one had, and nothing grows.
    for (int again = 0; again < 2; ++again)
    {
        SCOPED_TRACE (again);
        const auto kept = host.size();
        closeEditor();
        host.reopenAt = kept;
        openEditor (100);
        for (int tries = 0; tries < 40 && host.pluginWindowSize() != plugin; ++tries)
            idle (100);
        idle (1500);
        EXPECT_EQ (host.pluginWindowSize(), plugin);
        EXPECT_EQ (host.size(), kept);
    }
}

INSTANTIATE_TEST_SUITE_P (Built, Vst2WindowRoom, ::testing::ValuesIn (QN::Test::readHostedTable (QN_HOSTED_PLUGINS_FILE, "VST")),
                          [] (const auto& info) { return info.param.target; });
} // namespace
