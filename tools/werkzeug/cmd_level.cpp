// werkzeug level: check, solve, draw and make level files.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/service_error.h"
#include "tools/files/replace_file.h"
#include "tools/level/check.h"
#include "tools/level/level_file.h"
#include "tools/level/solver.h"
#include "tools/werkzeug/command.h"
#include "tools/werkzeug/input_file.h"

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

// A level is 112 numbers in a regular file; what cannot be that is refused
// before the game's reading would wait on it for good.
std::optional<std::string> levelFileProblem(const std::string& given) {
    const auto [dir, name] = splitName(given);
    return werkzeug::dataFileProblem(dir, name);
}

int runCheck(const std::vector<std::string>& names) {
    int exitCode = 0;
    for (const auto& given : names) {
        if (const auto problem = levelFileProblem(given)) {
            std::cout << given << ": " << *problem << "\n";
            exitCode = 1;
            continue;
        }
        const auto [dir, name] = splitName(given);
        const auto result = level::checkLevel(dir, name);
        std::cout << given << ": " << result.verdict << "\n";
        if (!result.ok) exitCode = 1;
    }
    return exitCode;
}

int runSolve(const std::string& given) {
    if (const auto problem = levelFileProblem(given)) {
        std::cerr << given << ": " << *problem << "\n";
        return 1;
    }
    const auto [dir, name] = splitName(given);
    game::Board board;
    try {
        board = level::readLevelFile(dir, name);
    } catch (const media::ServiceError& e) {
        std::cout << "error " << e.number << "\n";
        return e.number;
    }
    const auto solution = level::solve(board);
    if (!solution) {
        std::cout << "unsolvable\n";
        return 1;
    }
    std::cout << solution->moves << "\n";
    return 0;
}

int runShow(const std::string& given) {
    if (const auto problem = levelFileProblem(given)) {
        std::cerr << given << ": " << *problem << "\n";
        return 1;
    }
    const auto [dir, name] = splitName(given);
    try {
        std::cout << level::levelDrawing(level::readLevelFile(dir, name));
    } catch (const media::ServiceError& e) {
        std::cout << "error " << e.number << "\n";
        return e.number;
    }
    return 0;
}

// A drawing is 8 lines of 14 cells, some 130 bytes; the limit leaves room
// for blank lines an editor adds and for line ends of any kind.
constexpr std::uintmax_t kLargestDrawing = 4096;

int runMake(const std::string& drawingPath, const std::string& out) {
    std::string error;
    const auto text = werkzeug::readInputFile(drawingPath, kLargestDrawing, error);
    if (!text) {
        std::cerr << drawingPath << ": " << error << "\n";
        return 1;
    }
    const auto board = level::parseLevelDrawing(*text, error);
    if (!board) {
        std::cerr << drawingPath << ": " << error << "\n";
        return 1;
    }
    if (!tools::files::writeFileReplacing(out, level::levelFileText(*board), error)) {
        std::cerr << out << ": " << error << "\n";
        return 1;
    }
    return 0;
}

struct LevelOptions {
    std::vector<std::string> checkNames;
    std::string solveName;
    std::string showName;
    std::string makeIn, makeOut;
};

werkzeug::RegisterCommand reg([](CLI::App& app, int& exitCode) {
    auto opt = std::make_shared<LevelOptions>();
    auto* sub = app.add_subcommand("level", "Check, solve, show and make level files");
    sub->require_subcommand(1);

    auto* check = sub->add_subcommand("check", "Read each level as the game does and prove it solvable");
    check->add_option("NAME", opt->checkNames, "Level files (a directory part is allowed)")->required();
    check->callback([&exitCode, opt] { exitCode = runCheck(opt->checkNames); });

    auto* solve = sub->add_subcommand("solve", "Print a shortest solution in moves as the letters L R U D");
    solve->add_option("NAME", opt->solveName, "Level file")->required();
    solve->callback([&exitCode, opt] { exitCode = runSolve(opt->solveName); });

    auto* show = sub->add_subcommand("show", "Draw a level file as text (# wall, $ box, . target, _ blank)");
    show->add_option("NAME", opt->showName, "Level file")->required();
    show->callback([&exitCode, opt] { exitCode = runShow(opt->showName); });

    auto* make = sub->add_subcommand("make", "Write the level file for a level drawn as text");
    make->add_option("IN", opt->makeIn, "Drawing: 8 lines of up to 14 cells")->required();
    make->add_option("NAME", opt->makeOut, "Level file to write")->required();
    make->callback([&exitCode, opt] { exitCode = runMake(opt->makeIn, opt->makeOut); });
});

}  // namespace
