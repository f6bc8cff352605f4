// werkzeug: the toolkit for level makers and for tests.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "quaderrollen_version.h"

#include "tools/werkzeug/command.h"

namespace werkzeug {
namespace {
std::vector<CommandSetup>& registry() {
    static std::vector<CommandSetup> commands;
    return commands;
}
}  // namespace

RegisterCommand::RegisterCommand(CommandSetup setup) { registry().push_back(std::move(setup)); }

}  // namespace werkzeug

int main(int argc, char** argv) {
    // The commands report their own errors; what else is thrown (memory, the
    // file system) ends the tool with a message instead of an abort.
    try {
        CLI::App app{"werkzeug: tools for the levels, pictures and music of Brinkels Quaderrollen"};
        app.set_version_flag("--version", std::string("werkzeug (Brinkels Quaderrollen) ") + QR_VERSION);
        app.require_subcommand(1);
        int exitCode = 0;
        for (auto& setup : werkzeug::registry()) setup(app, exitCode);
        try {
            app.parse(argc, argv);
        } catch (const CLI::ParseError& e) {
            return app.exit(e);
        }
        // What a command printed may still sit in the buffer; a full disk
        // or a closed pipe shows only now, and a listing cut short must not
        // look complete.
        // std::cout writes through to stdout's buffer, so stdout is flushed
        // first, while the reason of a failure is still there to tell.
        const int flushError = std::fflush(stdout) != 0 ? errno : 0;
        std::cout.flush();
        if (flushError != 0 || std::ferror(stdout) != 0 || !std::cout) {
            std::cerr << "werkzeug: cannot write standard output";
            if (flushError != 0) std::cerr << ": " << std::strerror(flushError);
            std::cerr << '\n';
            return exitCode != 0 ? exitCode : 1;
        }
        return exitCode;
    } catch (const std::exception& e) {
        std::cerr << "werkzeug: " << e.what() << '\n';
        return 1;
    }
}
