#pragma once
// Writes the settings file the game reads at start-up: the level count 22 and
// the chosen sound digit, each on its own CR LF line.

namespace setup {

// Creates or replaces the settings file in the current directory with the
// choice '1' (sound) or '0' (silence): the new contents go to a new file that
// is then renamed over the old one, so a failed step leaves the old file as it
// was, and a link of that name is replaced, its target never written. A file
// without any write permission is read-only, for root too. Only where the
// directory may not be written is an existing regular file rewritten in
// place. Returns 0, or the error number of the file step that failed.
int writeSettings(char choice);

}  // namespace setup
