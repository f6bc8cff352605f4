#pragma once
// The game's icon on its window, and the window class desktops use to tie
// the window to the game's desktop entry.

#include <SDL.h>

namespace hosts {

// Sets the window class (X11) and app id (Wayland) to the application id,
// unless the user's environment names one. Before SDL starts its video.
void setWindowClass();

// Gives the window the 32 x 32 icon, drawn in the palette's colours.
void setWindowIcon(SDL_Window* window);

}  // namespace hosts
