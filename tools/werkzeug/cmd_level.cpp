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
#include "tools/files/replace_file.h"
#include "tools/level/check.h"
#include "tools/level/level_file.h"
#include "tools/level/level_link.h"
#include "tools/level/solver.h"
#include "tools/werkzeug/command.h"
#include "tools/werkzeug/input_file.h"

namespace {

// NAME may carry a directory; the file itself is opened the way the game
// opens it, by its bare name in that directory.
struct FileRef {
    // Never empty as splitName fills it: a bare file name gets "." here, so the directory can be
    // handed on without a further test.
    std::filesystem::path dir;
    std::string name;
};

// Given "levels/a.dat" this returns "levels" and "a.dat"; given "a.dat" it returns "." and
// "a.dat". A path that ends in a slash yields an empty name.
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

// A level named on the command line, read as the game reads it. What cannot
// be a level file is refused with its reason on stderr and status 1; a
// reading error goes to `report` and its number is the status.
template <typename Report>
std::optional<game::Board> readGivenLevel(const std::string& given, int& status, Report report) {
    if (const auto problem = levelFileProblem(given)) {
        std::cerr << given << ": " << *problem << "\n";
        status = 1;
        return std::nullopt;
    }
    const auto [dir, name] = splitName(given);
    try {
        // Success leaves status untouched, so a caller must set it to 0 first; runShow returns it
        // as it stands.
        return level::readLevelFile(dir, name);
    } catch (const media::ServiceError& e) {
        // The caller chooses where the number goes: runSolve and runShow print it on stdout,
        // runLink sends it to stderr so that its stdout carries nothing but a link.
        report(e.number);
        status = e.number;
        return std::nullopt;
    }
}

void printErrorNumber(int number) { std::cout << "error " << number << "\n"; }

// Writes the level file, never through a link; 0, or 1 with the reason.
int writeLevel(const std::string& out, const game::Board& board) {
    std::string error;
    if (!tools::files::writeFileReplacing(out, level::levelFileText(board), error)) {
        std::cerr << out << ": " << error << "\n";
        return 1;
    }
    return 0;
}

using Budget = std::optional<std::chrono::duration<double>>;

// Goes through all names even after a failure and prints one line for each on stdout, refusals
// included. The budget is handed over afresh for each level, so three names with 10 seconds each
// may search for 30 seconds in total.
int runCheck(const std::vector<std::string>& names, Budget budget) {
    int exitCode = 0;
    for (const auto& given : names) {
        if (const auto problem = levelFileProblem(given)) {
            std::cout << given << ": " << *problem << "\n";
            exitCode = 1;
            continue;
        }
        const auto [dir, name] = splitName(given);
        const auto result = level::checkLevel(dir, name, budget);
        std::cout << given << ": " << result.verdict << "\n";
        // Only ever raised from 0 to 1; a good level later in the list must not reset it.
        if (!result.ok) exitCode = 1;
    }
    return exitCode;
}

int runSolve(const std::string& given, Budget budget) {
    int status = 0;
    const auto board = readGivenLevel(given, status, printErrorNumber);
    if (!board) return status;
    const auto result = level::solveWithin(*board, budget);
    // Unsolvable and undecided both exit with 1, so only the printed text tells them apart.
    if (result.verdict == level::Verdict::Unsolvable) {
        std::cout << "unsolvable\n";
        return 1;
    }
    // No solution and no verdict of unsolvable means the search left the question open. This test
    // also guards the dereference of shortest below.
    if (!result.shortest) {
        std::cout << level::undecidedText(result, budget) << "\n";
        return 1;
    }
    std::cout << result.shortest->moves << "\n";
    return 0;
}

int runShow(const std::string& given) {
    int status = 0;
    const auto board = readGivenLevel(given, status, printErrorNumber);
    if (board) std::cout << level::levelDrawing(*board);
    return status;
}

// A drawing is 8 lines of 14 cells, some 130 bytes; the limit leaves room
// for blank lines an editor adds and for line ends of any kind.
constexpr std::uintmax_t kLargestDrawing = 4096;

// The output is touched only after the drawing has been read and parsed, so a bad drawing leaves
// an existing level file as it was. Reading and parsing share one error string, reported under the
// drawing's path; writeLevel reports its own under the output path.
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
    return writeLevel(out, *board);
}

// The address part that carries the level to a web page.
int runLink(const std::string& given) {
    int status = 0;
    const auto read =
        readGivenLevel(given, status, [&given](int number) { std::cerr << given << ": error " << number << "\n"; });
    if (!read) return status;
    const game::Board& board = *read;
    const auto link = level::levelLink(board);
    if (!link) {
        // Walks the cells only to explain the refusal, and stops at the first code outside the
        // range: 4 passes, 5 or -1 is reported with its column and row.
        for (int k = 0; k < game::kLevelCells; ++k) {
            const game::Cell cell = game::levelCell(k);
            const int value = board.at(cell);
            if (value < 0 || value > 4) {
                std::cerr << given << ": code " << value << " at column " << cell.column << ", row " << cell.row
                          << "; a link holds only the codes 0 to 4\n";
                break;
            }
        }
        return 1;
    }
    // levelLink returns its text without the leading #, which is added here.
    std::cout << "#" << *link << "\n";
    return 0;
}

int runMakeFromLink(const std::string& text, const std::string& out) {
    // Looked at only when boardFromLink returns no board.
    level::LinkFault fault = level::LinkFault::None;
    const auto board = level::boardFromLink(text, fault);
    if (!board) {
        std::cerr << "--from-link: " << level::linkFaultText(fault) << "\n";
        return 1;
    }
    return writeLevel(out, *board);
}

struct LevelOptions {
    std::vector<std::string> checkNames;
    double checkBudget = 0, solveBudget = 0;  // seconds; 0: no limit
    std::string solveName;
    std::string showName;
    // Holds either IN and NAME, or NAME alone with --from-link, so the meaning of the first item
    // depends on that option.
    std::vector<std::string> makeFiles;
    std::string fromLink;
    std::string linkName;
};

// Turns the 0 of an option that was not given into no limit; 2.5 becomes a budget of 2.5 seconds.
Budget budgetOf(double seconds) { return seconds > 0 ? Budget{seconds} : std::nullopt; }

werkzeug::RegisterCommand reg([](CLI::App& app, int& exitCode) {
    // The options write into this object and the callbacks read it during parsing, after this
    // function has returned. Each callback therefore holds its own shared pointer; a local object
    // would be gone by then.
    auto opt = std::make_shared<LevelOptions>();
    auto* sub = app.add_subcommand("level", "Check, solve, show and make level files");
    sub->require_subcommand(1);

    auto* check = sub->add_subcommand("check", "Read each level as the game does and prove it solvable");
    check->add_option("NAME", opt->checkNames, "Level files (a directory part is allowed)")->required();
    // PositiveNumber refuses an explicit 0, which keeps 0 free to mean that no budget was given.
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

    auto* make = sub->add_subcommand("make", "Write the level file for a level drawn as text, or for a link");
    // One option collects both positionals because their number depends on --from-link. Parsing
    // accepts one or two; the callback settles which is right.
    make->add_option("IN NAME", opt->makeFiles,
                     "Drawing (8 lines of up to 14 cells) and the level file to write; NAME alone with --from-link")
        ->required()
        ->expected(1, 2);
    make->add_option("--from-link", opt->fromLink, "The level of a link (#level=...) instead of a drawing");
    make->callback([&exitCode, opt, make] {
        // Counts occurrences instead of testing the text, so an empty link still selects the link
        // route and is judged by boardFromLink.
        const bool fromLink = make->count("--from-link") > 0;
        // Must precede the indexing below: "make a.txt" without a link has one item where two are
        // needed, and makeFiles[1] would not exist. The exception leaves through the parser as a
        // usage error, before anything is written.
        if (opt->makeFiles.size() != (fromLink ? 1U : 2U)) {
            throw CLI::ValidationError(fromLink ? "with --from-link, give only NAME" : "give IN and NAME");
        }
        // With a link the first item is the file to write; otherwise it is the drawing to read.
        exitCode = fromLink ? runMakeFromLink(opt->fromLink, opt->makeFiles[0])
                            : runMake(opt->makeFiles[0], opt->makeFiles[1]);
    });

    auto* link =
        sub->add_subcommand("link", "Print the address part (#level=...) that carries a level to the web page");
    link->add_option("NAME", opt->linkName, "Level file (codes 0 to 4 only)")->required();
    // The limit on codes is enforced in runLink once the file is read, not by the parser, and ends
    // in status 1.
    link->callback([&exitCode, opt] { exitCode = runLink(opt->linkName); });
});

}  // namespace
