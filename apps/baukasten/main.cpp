// The level editor program: baukasten in a window, on the levels of the
// current directory. A file it could not read at the start is named on
// stderr, and the exit status is the editor's.

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "hosts/sdl/sdl_host.h"

namespace {

constexpr const char* kUsage =
    "usage: baukasten [--from-launcher]\n"
    "Draws, checks, plays and saves the levels l1, l2, ... of the current directory.\n"
    "  --from-launcher  the launcher keeps the level count in levnum up to date\n";
constexpr int kUsageError = 2;
// Beside the game's window, the editor's is told apart by its name.
constexpr const char* kWindowTitle = "Brinkels Quaderrollen - Baukasten";

}  // namespace

int main(int argc, char** argv) {
    editor::EditorOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--from-launcher") == 0) {
            options.fromLauncher = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "baukasten: unknown option %s\n%s", argv[i], kUsage);
            return kUsageError;
        }
    }
    std::string error;
    std::unique_ptr<media::Host> host = hosts::createSdlHost(error, nullptr, kWindowTitle);
    if (!host) {
        std::fprintf(stderr, "baukasten: %s\n", error.c_str());
        return hosts::kDisplayLostExitCode;
    }
    const game::GameEnd end = editor::runEditor(*host, ".", options);
    host.reset();
    if (!end.fileProblem.empty()) std::fprintf(stderr, "baukasten: %s\n", end.fileProblem.c_str());
    return end.exitCode;
}
