#include "hosts/sdl/sdl_display_loss.h"

#ifdef QR_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

#include <csignal>
#include <cstdlib>

namespace hosts {

#ifdef QR_HAVE_X11

namespace {

void (*gOnLost)() = nullptr;

// Xlib calls this for a broken connection and ends the program if it
// returns, so it never does.
extern "C" int onDisplayConnectionBroken(Display* /*display*/) {
    if (gOnLost != nullptr) gOnLost();
    std::_Exit(EXIT_FAILURE);
}

XErrorHandler gPreviousErrorHandler = nullptr;

// SDL wakes its event wait from other threads with a client message sent on
// a second connection of its own; one sent just before the window is
// destroyed can reach the server after it is gone. That BadWindow is no
// fault of the game's, but Xlib's own handler would end the program with
// status 1 as SDL closes the connection. Every other error goes on to the
// handler that was there before.
extern "C" int onXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return gPreviousErrorHandler != nullptr ? gPreviousErrorHandler(display, error) : 0;
}

}  // namespace

void watchX11DisplayConnection(void (*onLost)()) {
    gOnLost = onLost;
    // A write to a connection whose server is gone raises SIGPIPE, which
    // would end the program at once with no word of its own (status 141).
    // Ignored, the write fails and Xlib calls the handler above.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(onDisplayConnectionBroken);
    XErrorHandler previous = XSetErrorHandler(onXError);
    if (previous != onXError) gPreviousErrorHandler = previous;
}

#else

// Built without Xlib, SDL cannot be using it either.
void watchX11DisplayConnection(void (* /*onLost*/)()) {}

#endif

}  // namespace hosts
