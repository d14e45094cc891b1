// Every product's VST2 editor opened the way a Linux VST2 host opens it: effEditOpen with an
// X window of the host's, watched from the host's own X connection. The editor's window must
// be created inside the host's window, at its top left and of the size effEditGetRect gives,
// and must never be reparented into the window it already is a child of: that ReparentNotify
// is all a host gets to see of a redundant reparent, and Ardour 7 takes it for a window it
// has to manage, keeps its id after the editor is gone and moves the dead window on the next
// opening (an X error that can end Ardour). Opened, closed and opened again in a new host
// window, as a host that destroys its editor windows on close does.
#include "tests/hosting/HostedModules.h"

#include <gtest/gtest.h>

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace
{
using QN::Test::Hosted;

std::vector<Hosted> vst2Modules()
{
    std::vector<Hosted> rows;
    for (auto& row : QN::Test::readHostedTable (QN_HOSTED_PLUGINS_FILE))
        if (! row.isVst3())
            rows.push_back (row);
    return rows;
}

VstIntPtr VSTCALLBACK hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    // The version is all the plug-in needs from this host; it may call from its own thread.
    return opcode == audioMasterVersion ? 2400 : 0;
}

/** What the host's connection saw of the plug-in's window in one of its windows. */
struct SeenInHost
{
    Window child = 0;
    int created = 0, reparentedIn = 0, mapped = 0, destroyed = 0;
};

/** A host's X connection with one top-level window at a time, to which the plug-in's editor
    is given; it listens to what happens to the window's children. */
class HostWindow
{
public:
    HostWindow() : display (::XOpenDisplay (nullptr)) {}
    ~HostWindow()
    {
        if (display != nullptr)
            ::XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    Window create()
    {
        seen = {};
        window = ::XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
        ::XSelectInput (display, window, SubstructureNotifyMask);
        ::XMapWindow (display, window);
        ::XSync (display, False);
        return window;
    }

    void destroy()
    {
        ::XDestroyWindow (display, window);
        ::XSync (display, False);
        window = 0;
    }

    /** Reads this connection's events until the condition holds, calling idle between reads
        as a host's GUI loop does; false after the time-out (a failure bound, not an order). */
    bool waitUntil (const std::function<bool (const SeenInHost&)>& condition, const std::function<void()>& idle)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (! condition (seen))
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            idle();
            ::XFlush (display);
            while (::XPending (display) > 0)
            {
                XEvent e;
                ::XNextEvent (display, &e);
                record (e);
            }
            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&fd, 1, 20);
        }
        return true;
    }

    /** The child's place and size in the host window, as the X server has it. */
    bool geometryOf (Window child, int& x, int& y, unsigned int& w, unsigned int& h)
    {
        Window root;
        unsigned int border, depth;
        return ::XGetGeometry (display, child, &root, &x, &y, &w, &h, &border, &depth) != 0;
    }

    const SeenInHost& events() const { return seen; }

private:
    void record (const XEvent& e)
    {
        switch (e.type)
        {
            case CreateNotify:
                if (e.xcreatewindow.parent == window && seen.child == 0)
                {
                    seen.child = e.xcreatewindow.window;
                    ++seen.created;
                }
                break;
            case ReparentNotify:
                if (e.xreparent.parent == window)
                {
                    if (seen.child == 0)
                        seen.child = e.xreparent.window;
                    if (e.xreparent.window == seen.child)
                        ++seen.reparentedIn;
                }
                break;
            case MapNotify:
                if (e.xmap.window == seen.child)
                    ++seen.mapped;
                break;
            case DestroyNotify:
                if (e.xdestroywindow.window == seen.child)
                    ++seen.destroyed;
                break;
            default:
                break;
        }
    }

    Display* display = nullptr;
    Window window = 0;
    SeenInHost seen;
};

class Vst2EditorWindow : public ::testing::TestWithParam<Hosted>
{
};

TEST_P (Vst2EditorWindow, OpensInsideTheHostWindowWithoutAReparent)
{
    const auto& module = GetParam();
    HostWindow host;
    ASSERT_TRUE (host.isOpen()) << "no X display";

    void* library = ::dlopen (module.binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << ::dlerror();
    using Entry = AEffect* (*) (audioMasterCallback);
    auto entry = reinterpret_cast<Entry> (::dlsym (library, "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);
    AEffect* effect = entry (hostCallback);
    ASSERT_NE (effect, nullptr);
    auto dispatch = [effect] (int opcode, VstIntPtr value = 0, void* ptr = nullptr) {
        return effect->dispatcher (effect, opcode, 0, value, ptr, 0.0f);
    };
    auto idle = [&] { dispatch (effEditIdle); };
    dispatch (effOpen);

    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        const Window parent = host.create();
        dispatch (effEditOpen, 0, reinterpret_cast<void*> (parent));

        // Events of one connection arrive in the order the server made them: once the editor's
        // window is mapped, its creation and any reparent before it have been seen.
        ASSERT_TRUE (host.waitUntil ([] (const SeenInHost& s) { return s.mapped > 0; }, idle))
            << "the editor's window was not mapped inside the host window";
        const auto seen = host.events();
        EXPECT_EQ (seen.created, 1) << "the editor's window was not created in the host window";
        EXPECT_EQ (seen.reparentedIn, 0) << "the editor's window was reparented into the window it already was a child of";

        ERect* rect = nullptr;
        dispatch (effEditGetRect, 0, &rect);
        ASSERT_NE (rect, nullptr);
        int x = -1, y = -1;
        unsigned int w = 0, h = 0;
        ASSERT_TRUE (host.geometryOf (seen.child, x, y, w, h));
        EXPECT_EQ (x, 0);
        EXPECT_EQ (y, 0);
        EXPECT_EQ ((int) w, rect->right - rect->left);
        EXPECT_EQ ((int) h, rect->bottom - rect->top);

        dispatch (effEditClose);
        EXPECT_TRUE (host.waitUntil ([] (const SeenInHost& s) { return s.destroyed > 0; }, idle))
            << "the editor's window outlived effEditClose";
        host.destroy();
    }

    dispatch (effClose);
    ::dlclose (library);
}

INSTANTIATE_TEST_SUITE_P (Products, Vst2EditorWindow, ::testing::ValuesIn (vst2Modules()),
                          [] (const auto& info) { return info.param.target; });
} // namespace
