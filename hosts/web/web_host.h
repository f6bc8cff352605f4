#pragma once
// The browser host: the page's canvas for the screen, its key events for the
// keyboard, the audio context's clock for the sound ticks and Web Audio for
// the speaker, performance.now() for the system clock. Every wait of the
// game yields to the browser until something can have changed.

#include <memory>
#include <string>

#include "media/host.h"

namespace hosts::web {

// Waits (yielding to the browser) for the page's start gesture, then opens
// the audio side the page offers. The page's canvas shows the game from the
// first picture on.
std::unique_ptr<media::Host> createWebHost();

// After the game: shows `fb` (the game's last screen) unless the run ended
// with a break, and tells the page how it ended and, after a fatal error
// from a data file, which file it was (empty otherwise).
void finishWebRun(media::Host& host, const media::Framebuffer& fb, int exitCode, const std::string& failedFile);

}  // namespace hosts::web
