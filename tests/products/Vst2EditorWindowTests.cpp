// Every product's VST2 editor opened the way a Linux VST2 host opens it: effEditOpen with an
// X window of the host's, watched from the host's own X connection.
// - The editor's window must be created inside the host's window, at its top left and of the
//   size effEditGetRect gives, and must never be reparented into the window it already is a
//   child of: that ReparentNotify is all a host gets to see of a redundant reparent, and
//   Ardour 7 takes it for a window it has to manage, keeps its id after the editor is gone and
//   moves the dead window on the next opening (an X error that can end Ardour). Opened, closed
//   and opened again in a new host window, as a host that destroys its editor windows does.
// - An X error about a window that went away under a request of the editor's must stay on the
//   editor's own X connection: the process's error handler is the host's (a GTK 2 host puts
//   its own back at every error trap), and GTK's ends the host. The host destroys its window
//   before it closes the editor, as a host may.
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
    // One connection for the whole program: with none left between two tests, Xvfb resets
    // itself, and a connection made meanwhile is refused.
    HostWindow()
    {
        static Display* const connection = ::XOpenDisplay (nullptr);
        display = connection;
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
    Display* connection() const { return display; }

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

/** The process's X error handler while a test has it: counts the errors about gone windows
    that reach it from a connection other than the host's (the plug-in's). */
Display* hostDisplayOfTest = nullptr;
int goneWindowErrors = 0;

int countGoneWindowErrors (Display* display, XErrorEvent* event)
{
    if (display != hostDisplayOfTest && (event->error_code == BadWindow || event->error_code == BadDrawable))
        ++goneWindowErrors;
    return 0;
}

/** One product's VST2 module, loaded and opened through its entry point. */
class Vst2EditorWindow : public ::testing::TestWithParam<Hosted>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.isOpen()) << "no X display";
        library = ::dlopen (GetParam().binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << ::dlerror();
        using Entry = AEffect* (*) (audioMasterCallback);
        auto entry = reinterpret_cast<Entry> (::dlsym (library, "VSTPluginMain"));
        ASSERT_NE (entry, nullptr);
        effect = entry (hostCallback);
        ASSERT_NE (effect, nullptr);
        dispatch (effOpen);
    }

    void TearDown() override
    {
        if (effect != nullptr)
            dispatch (effClose);
        if (library != nullptr)
            ::dlclose (library);
    }

    VstIntPtr dispatch (int opcode, VstIntPtr value = 0, void* ptr = nullptr)
    {
        return effect->dispatcher (effect, opcode, 0, value, ptr, 0.0f);
    }

    std::function<void()> idle() { return [this] { dispatch (effEditIdle); }; }

    /** Opens the editor in a new host window; true once its window is mapped there. Events of
        one connection arrive in the order the server made them: by then, the window's creation
        and any reparent before its mapping have been seen. */
    bool openInNewHostWindow()
    {
        const Window parent = host.create();
        dispatch (effEditOpen, 0, reinterpret_cast<void*> (parent));
        return host.waitUntil ([] (const SeenInHost& s) { return s.mapped > 0; }, idle());
    }

    HostWindow host;
    void* library = nullptr;
    AEffect* effect = nullptr;
};

TEST_P (Vst2EditorWindow, OpensInsideTheHostWindowWithoutAReparent)
{
    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        ASSERT_TRUE (openInNewHostWindow()) << "the editor's window was not mapped inside the host window";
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
        EXPECT_TRUE (host.waitUntil ([] (const SeenInHost& s) { return s.destroyed > 0; }, idle()))
            << "the editor's window outlived effEditClose";
        host.destroy();
    }
}

TEST_P (Vst2EditorWindow, KeepsErrorsAboutGoneWindowsToItsOwnConnection)
{
    ASSERT_TRUE (openInNewHostWindow());

    // The host's handler from here on, as a GTK host's is after its next error trap.
    hostDisplayOfTest = host.connection();
    goneWindowErrors = 0;
    const auto previous = ::XSetErrorHandler (countGoneWindowErrors);

    // The host's window goes first, and the editor's window with it; then the editor is closed,
    // opened again and closed. JUCE takes an editor's window down with an XSync, a round trip
    // in which Xlib takes in the errors of every request before it: once the second closing
    // has returned, every error of the first one has met a handler, or none.
    host.destroy();
    dispatch (effEditClose);
    const bool reopened = openInNewHostWindow();
    dispatch (effEditClose);
    host.waitUntil ([] (const SeenInHost& s) { return s.destroyed > 0; }, idle());
    host.destroy();

    ::XSetErrorHandler (previous);
    hostDisplayOfTest = nullptr;
    EXPECT_TRUE (reopened) << "the editor did not open again after its host window went";
    EXPECT_EQ (goneWindowErrors, 0) << "errors about the editor's gone window reached the process's X error handler";
}

INSTANTIATE_TEST_SUITE_P (Products, Vst2EditorWindow, ::testing::ValuesIn (QN::Test::readHostedTable (QN_HOSTED_PLUGINS_FILE, "VST")),
                          [] (const auto& info) { return info.param.target; });
} // namespace
