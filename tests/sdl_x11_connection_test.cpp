// The desktop host's handlers for its X connections, driven through Xlib on
// a private Xvfb (a file of its own: Xlib's macros clash with the other
// suites' names).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/xvfb.h"

#ifdef QR_HAVE_X11
#include <X11/Xlib.h>

#include "hosts/sdl/sdl_display_loss.h"

namespace {

// In a child process: a request on a window already destroyed, with the
// host's handlers in place; the child's status is the outcome.
[[noreturn]] void requestOnAWindowThatIsGone(const std::string& display, bool wakeUp) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) std::_Exit(3);
    media::watchX11DisplayConnection([] {});
    const Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(x, gone);
    if (wakeUp) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = gone;
        event.xclient.format = 32;
        XSendEvent(x, gone, False, NoEventMask, &event);
    } else {
        XMapWindow(x, gone);
    }
    XSync(x, False);
    XCloseDisplay(x);
    std::_Exit(0);
}

// SDL's wake-up for its event wait, sent from another thread as the window
// goes, may find the window gone: that is no reason to end the game with
// Xlib's status 1. A fault of any other request still is.
TEST(SdlX11Connection, AWakeUpToAWindowJustGoneIsNoErrorOtherErrorsStillEndTheProgram) {
    testsupport::XvfbServer server(320, 240);
    if (server.display().empty()) GTEST_SKIP() << server.problem();
    // Forked, not started again: a child started again would start an Xvfb
    // of its own, which outlives it and holds the death test's pipe open.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* what;
        bool wakeUp;
        int exitCode;
        const char* says;
    };
    for (const Case& c :
         {Case{"client message, as SDL's wake-up", true, 0, ""}, Case{"map window", false, 1, "BadWindow"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(requestOnAWindowThatIsGone(server.display(), c.wakeUp), ::testing::ExitedWithCode(c.exitCode),
                    c.says);
    }
}

}  // namespace

#else

TEST(SdlX11Connection, NeedsXlib) { GTEST_SKIP() << "built without Xlib"; }

#endif
