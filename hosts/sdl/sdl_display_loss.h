#pragma once
// The end of the program when the connection to its display breaks: Xlib
// would end it at once with status 1 and a line of its own, past the game's
// own end. Also keeps a wake-up that SDL sent to a window just destroyed
// from ending the program the same way.

namespace hosts {

// Installs the handlers for the X11 display connections; onLost is called
// on the thread that found the connection broken and must not return.
// Installed before SDL opens its connections, they are the ones SDL hands
// errors on to and puts back as it closes them.
void watchX11DisplayConnection(void (*onLost)());

}  // namespace hosts
