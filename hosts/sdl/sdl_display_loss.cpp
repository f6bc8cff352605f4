#include "hosts/sdl/sdl_display_loss.h"

#ifdef QR_HAVE_X11
#include <X11/Xlib.h>
#endif

#include <cstdlib>

namespace media {

#ifdef QR_HAVE_X11

namespace {

void (*gOnLost)() = nullptr;

// Xlib calls this for a broken connection and ends the program if it
// returns, so it never does.
extern "C" int onDisplayConnectionBroken(Display* /*display*/) {
    if (gOnLost != nullptr) gOnLost();
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

void watchX11DisplayConnection(void (*onLost)()) {
    gOnLost = onLost;
    XSetIOErrorHandler(onDisplayConnectionBroken);
}

#else

// Built without Xlib, SDL cannot be using it either.
void watchX11DisplayConnection(void (* /*onLost*/)()) {}

#endif

}  // namespace media
