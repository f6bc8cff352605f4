#pragma once
// The end of the program when the connection to its display breaks: Xlib
// would end it at once with status 1 and a line of its own, past the game's
// own end.

namespace media {

// Installs the handler for the X11 display connection; onLost is called on
// the thread that found the connection broken and must not return.
void watchX11DisplayConnection(void (*onLost)());

}  // namespace media
