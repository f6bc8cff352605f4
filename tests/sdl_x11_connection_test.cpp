// The desktop host's handlers for its X connections, driven through Xlib on
// a private Xvfb (a file of its own: Xlib's macros clash with the other
// suites' names).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/xvfb.h"

#ifdef QR_HAVE_X11
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "hosts/sdl/sdl_display_loss.h"
#include "hosts/sdl/sdl_host.h"

namespace {

// In a child process: a request on a window already destroyed, with the
// host's handlers in place; the child's status is the outcome.
[[noreturn]] void requestOnAWindowThatIsGone(const std::string& display, bool wakeUp) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) std::_Exit(3);
    hosts::watchX11DisplayConnection([] {});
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

// In a child process: the host's window closed while SDL's wake-up for its
// event wait, sent from another thread on SDL's second connection, has not
// yet been carried out by the server. Busy machines give that order by
// chance; here the host's own connection holds the server, so the wake-up
// waits until that connection is closed, after the window is gone.
[[noreturn]] void closeTheWindowWithAWakeUpInFlight() {
    using namespace std::chrono_literals;
    std::string error;
    std::unique_ptr<media::Host> host = hosts::createSdlHostWithAnyAudioDriver(error);
    if (!host) std::_Exit(3);
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 100 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) std::_Exit(4);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    XGrabServer(info.info.x11.display);
    XSync(info.info.x11.display, False);
    // The event is pushed while this thread waits: SDL then sends its
    // wake-up, which the held server keeps from the window. The wait ends
    // when its time is up and finds the event.
    std::thread pusher([] {
        std::this_thread::sleep_for(20ms);
        SDL_Event pushed{};
        pushed.type = SDL_USEREVENT;
        SDL_PushEvent(&pushed);
    });
    SDL_WaitEventTimeout(&event, 300);
    pusher.join();
    host.reset();
    std::_Exit(0);
}

// The game's end with its own status does not depend on whether the server
// carried out SDL's last wake-up before or after the window went.
TEST(SdlX11Connection, AWakeUpStillInFlightWhenTheWindowGoesLeavesTheExitStatus) {
    testsupport::XvfbServer server(320, 240);
    if (server.display().empty()) GTEST_SKIP() << server.problem();
    server.useForSdlInThisProcess();
    GTEST_FLAG_SET(death_test_style, "fast");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EXIT(closeTheWindowWithAWakeUpInFlight(), ::testing::ExitedWithCode(0), "^$");
    }
}

}  // namespace

#else

TEST(SdlX11Connection, NeedsXlib) { GTEST_SKIP() << "built without Xlib"; }

#endif
