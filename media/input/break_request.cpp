#include "media/input/break_request.h"

#include "media/host.h"
#include "media/service_error.h"

namespace media {

void honourBreakRequest(Host& host) {
    if (!host.breakRequested()) return;
    host.clearBreakRequest();
    // The keystrokes typed before the break must not reach whatever runs
    // after the program, so they are taken and dropped here.
    while (host.keyWaiting()) host.takeKey();
    // The music is not stopped here: the program's end waits for it to fall
    // silent before it exits.
    throw BreakExit{};
}

}  // namespace media
