#pragma once
// The dialogue: title, the choice between sound and silence, the settings
// file, the confirmation and the maker's notice.

#include "setup/screen.h"
#include "setup/terminal.h"

namespace setup {

// Exit code when the input ends before a choice was made.
inline constexpr int kNoChoice = 1;

// Runs the dialogue once and returns the exit code: 0, kNoChoice, or the
// error number of a failed file step. Throws BreakRequest.
int runSoundSetup(Screen& screen, TerminalSession& terminal);

}  // namespace setup
