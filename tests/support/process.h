#pragma once
// Runs another program the way a user would from a shell, and captures what it
// wrote and how it ended.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    // The exit status, or 128 + the signal number if a signal ended it.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// In a cross build (QR_EMULATOR set), programs built for the machine this
// test was built for run only through the emulator. The first word of argv
// that is such a program gets the emulator's words in front, so launchers
// like timeout, setpriv, or sh -c 'exec "$0" "$@"' start it that way too.
// In a native build argv stays as it is.
std::vector<std::string> emulated(std::vector<std::string> argv);
// The emulator's words alone; empty in a native build.
std::vector<std::string> emulatorPrefix();
// A program that other programs (shell scripts, say) can start by its path:
// the program itself in a native build, else a script written into dir that
// starts it through the emulator.
std::filesystem::path startablePath(const std::filesystem::path& program, const std::filesystem::path& dir);

// argv[0] is the program (a path, or a name searched in PATH). The child runs
// in cwd with stdinText on its standard input, which is then closed.
// Programs of this build go through emulated().
RunResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                     const std::string& stdinText = "");

}  // namespace testsupport
