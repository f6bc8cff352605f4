#pragma once
// Each werkzeug command lives in its own cmd_*.cpp and registers itself here.

#include <CLI/CLI.hpp>
#include <functional>

namespace werkzeug {

// Adds the command's subcommand to the app. The subcommand's callback runs the
// command and stores the process exit code in exitCode.
using CommandSetup = std::function<void(CLI::App& app, int& exitCode)>;

struct RegisterCommand {
    explicit RegisterCommand(CommandSetup setup);
};

}  // namespace werkzeug
