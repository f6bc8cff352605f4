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

// argv[0] is the program (a path, or a name searched in PATH). The child runs
// in cwd with stdinText on its standard input, which is then closed.
RunResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                     const std::string& stdinText = "");

}  // namespace testsupport
