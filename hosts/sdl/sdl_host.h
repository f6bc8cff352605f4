#pragma once
// The desktop host: a window for the screen, SDL key events and gamepads
// for the keyboard, the audio device for the speaker and its sound ticks,
// and the monotonic clock for the system-clock ticks.

#include <memory>
#include <string>

#include "media/host.h"

namespace hosts {

// Exit codes of a run ended from outside, as the host's HostShutdown carries them.
inline constexpr int kWindowClosedExitCode = 0;
inline constexpr int kInterruptExitCode = 130;  // SIGINT
inline constexpr int kTerminateExitCode = 143;  // SIGTERM
// The connection to the display broke, as when none is found at start.
inline constexpr int kDisplayLostExitCode = 5;

// Called when the display connection breaks under the running program, with
// the screen as the game last drew it (nullptr before it drew anything), to
// put its text where the program's end would. The host has switched the
// speaker off; once this returns, it says so on stderr in one line and ends
// the program with kDisplayLostExitCode.
using DisplayLostHandler = void (*)(const media::Framebuffer* screen);

// Opens the window (before anything is drawn); the audio device follows
// once the first picture is shown, and gamepad support at the first look for
// input. Null, with a one-line reason in `error`, when no display can be
// reached. Without a usable audio device the host runs silently and says so
// once on stderr.
// `windowTitle`, if given, names the window instead of the game's title (for
// the level editor).
std::unique_ptr<media::Host> createSdlHost(std::string& error, DisplayLostHandler onDisplayLost = nullptr,
                                           const char* windowTitle = nullptr);

// For tests of the audio device's opening and closing on machines without
// sound hardware: SDL's file and null drivers are taken as the sound clock,
// though only sleeps pace them.
std::unique_ptr<media::Host> createSdlHostWithAnyAudioDriver(std::string& error);

}  // namespace hosts
