// werkzeug: the toolkit for level makers and for tests.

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
        return exitCode;
    } catch (const std::exception& e) {
        std::cerr << "werkzeug: " << e.what() << '\n';
        return 1;
    }
}
