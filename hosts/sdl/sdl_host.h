#pragma once
// The desktop host: a window for the screen, SDL key events for the
// keyboard, the audio device for the speaker and its sound ticks, and the
// monotonic clock for the system-clock ticks.

#include <memory>
#include <string>

#include "media/host.h"

namespace media {

// Exit codes of a run ended from outside, as the host's HostShutdown carries them.
inline constexpr int kWindowClosedExitCode = 0;
inline constexpr int kInterruptExitCode = 130;  // SIGINT
inline constexpr int kTerminateExitCode = 143;  // SIGTERM

// Opens the window (before anything is drawn) and the audio device. Null,
// with a one-line reason in `error`, when no display can be reached. Without
// a usable audio device the host runs silently and says so once on stderr.
std::unique_ptr<Host> createSdlHost(std::string& error);

}  // namespace media
