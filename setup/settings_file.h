#pragma once
// Writes the settings file the game reads at start-up: the level count 22 and
// the chosen sound digit, each on its own CR LF line.

namespace setup {

// Creates or rewrites the settings file in the current directory with the
// choice '1' (sound) or '0' (silence). Returns 0, or the error number of the
// file step that failed (the file may then be empty or incomplete).
int writeSettings(char choice);

}  // namespace setup
