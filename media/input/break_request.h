#pragma once
// Ctrl+Break: honoured at the next key taken or text written. Clears the
// request, throws away every waiting keystroke and throws BreakExit.

namespace media {

class Host;

void honourBreakRequest(Host& host);

}  // namespace media
