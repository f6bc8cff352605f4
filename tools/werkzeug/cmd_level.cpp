// werkzeug level: check, solve, draw and make level files.

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "media/service_error.h"
#include "tools/level/check.h"
#include "tools/level/level_file.h"
#include "tools/level/solver.h"
#include "tools/werkzeug/command.h"
#include "tools/werkzeug/replace_file.h"

namespace {

// NAME may carry a directory; the file itself is opened the way the game
// opens it, by its bare name in that directory.
struct FileRef {
    std::filesystem::path dir;
    std::string name;
};

FileRef splitName(const std::string& given) {
    const std::filesystem::path path(given);
    const auto parent = path.parent_path();
    return {parent.empty() ? std::filesystem::path(".") : parent, path.filename().string()};
}

using Budget = std::optional<std::chrono::duration<double>>;

int runCheck(const std::vector<std::string>& names, Budget budget) {
    int exitCode = 0;
    for (const auto& given : names) {
        const auto [dir, name] = splitName(given);
        const auto result = level::checkLevel(dir, name, budget);
        std::cout << given << ": " << result.verdict << "\n";
        if (!result.ok) exitCode = 1;
    }
    return exitCode;
}

int runSolve(const std::string& given, Budget budget) {
    const auto [dir, name] = splitName(given);
    game::Board board;
    try {
        board = level::readLevelFile(dir, name);
    } catch (const media::ServiceError& e) {
        std::cout << "error " << e.number << "\n";
        return e.number;
    }
    const auto result = level::solveWithin(board, budget);
    if (result.verdict == level::Verdict::Unsolvable) {
        std::cout << "unsolvable\n";
        return 1;
    }
    if (!result.shortest) {
        std::cout << level::undecidedText(result, budget) << "\n";
        return 1;
    }
    std::cout << result.shortest->moves << "\n";
    return 0;
}

int runShow(const std::string& given) {
    const auto [dir, name] = splitName(given);
    try {
        std::cout << level::levelDrawing(level::readLevelFile(dir, name));
    } catch (const media::ServiceError& e) {
        std::cout << "error " << e.number << "\n";
        return e.number;
    }
    return 0;
}

int runMake(const std::string& drawingPath, const std::string& out) {
    std::ifstream in(drawingPath, std::ios::binary);
    if (!in) {
        std::cerr << drawingPath << ": cannot read\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const auto board = level::parseLevelDrawing(text.str(), error);
    if (!board) {
        std::cerr << drawingPath << ": " << error << "\n";
        return 1;
    }
    if (!werkzeug::writeFileReplacing(out, level::levelFileText(*board), error)) {
        std::cerr << out << ": " << error << "\n";
        return 1;
    }
    return 0;
}

struct LevelOptions {
    std::vector<std::string> checkNames;
    double checkBudget = 0, solveBudget = 0;  // seconds; 0: no limit
    std::string solveName;
    std::string showName;
    std::string makeIn, makeOut;
};

Budget budgetOf(double seconds) { return seconds > 0 ? Budget{seconds} : std::nullopt; }

werkzeug::RegisterCommand reg([](CLI::App& app, int& exitCode) {
    auto opt = std::make_shared<LevelOptions>();
    auto* sub = app.add_subcommand("level", "Check, solve, show and make level files");
    sub->require_subcommand(1);

    auto* check = sub->add_subcommand("check", "Read each level as the game does and prove it solvable");
    check->add_option("NAME", opt->checkNames, "Level files (a directory part is allowed)")->required();
    check->add_option("--budget", opt->checkBudget, "Seconds the search may take for each level (default: no limit)")
        ->check(CLI::PositiveNumber);
    check->callback([&exitCode, opt] { exitCode = runCheck(opt->checkNames, budgetOf(opt->checkBudget)); });

    auto* solve = sub->add_subcommand("solve", "Print a shortest solution in moves as the letters L R U D");
    solve->add_option("NAME", opt->solveName, "Level file")->required();
    solve->add_option("--budget", opt->solveBudget, "Seconds the search may take (default: no limit)")
        ->check(CLI::PositiveNumber);
    solve->callback([&exitCode, opt] { exitCode = runSolve(opt->solveName, budgetOf(opt->solveBudget)); });

    auto* show = sub->add_subcommand("show", "Draw a level file as text (# wall, $ box, . target, _ blank)");
    show->add_option("NAME", opt->showName, "Level file")->required();
    show->callback([&exitCode, opt] { exitCode = runShow(opt->showName); });

    auto* make = sub->add_subcommand("make", "Write the level file for a level drawn as text");
    make->add_option("IN", opt->makeIn, "Drawing: 8 lines of up to 14 cells")->required();
    make->add_option("NAME", opt->makeOut, "Level file to write")->required();
    make->callback([&exitCode, opt] { exitCode = runMake(opt->makeIn, opt->makeOut); });
});

}  // namespace
