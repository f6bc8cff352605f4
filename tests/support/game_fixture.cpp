/*
 * Writes a playable data directory, runs the game on it in this process and takes the results
 * apart. GameDir supplies the files, runScripted plays a script against them on a HeadlessHost and
 * gathers screens, tones and the trace in a GameRun. The trace text then goes through parseTrace,
 * whose lines opsStartingWith and findOp search, while pixelAt and cellColour read the screens.
 * The colour constants link the two halves: a picture is written in one colour and recognised by
 * it later.
 */
#include "tests/support/game_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "game/game.h"
#include "tools/werkzeug/run_script.h"

namespace testsupport {

namespace fs = std::filesystem;

void writeNumbers(const fs::path& file, const std::vector<int16_t>& values, size_t count) {
    std::ostringstream text;
    // Exactly count numbers are written: missing values become 0 and values beyond count are
    // dropped.
    for (size_t i = 0; i < count; ++i) text << (i < values.size() ? values[i] : 0) << "\r\n";
    std::ofstream out(file, std::ios::binary);
    out << text.str();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void writePictures(const fs::path& dir) {
    struct Picture {
        const char* name;
        int width, height;
        uint8_t colour;
        size_t count;
    };
    const Picture pictures[] = {
        {"mauer", 40, 40, colour::kWall, 501},        {"item", 20, 10, colour::kCursor, 501},
        {"boden", 40, 40, colour::kFloor, 501},       {"weser", 40, 40, colour::kPlayer, 501},
        {"kiste", 40, 40, colour::kBox, 501},         {"abstp", 40, 40, colour::kTarget, 501},
        {"logx", 320, 200, colour::kTitle, 17501},    {"menu", 320, 200, colour::kMenu, 17501},
        {"winner", 320, 200, colour::kWinner, 17501}, {"bar", 560, 40, colour::kBar, 6001},
    };
    for (const Picture& p : pictures) writeNumbers(dir / p.name, solidPicture(p.width, p.height, p.colour), p.count);
}

void writeLevelValues(const fs::path& dir, int number, const std::vector<int>& values) {
    std::ofstream out(dir / ("l" + std::to_string(number)), std::ios::binary);
    // The break after every 14th value comes from the index alone, and the number of values isn't
    // checked, so a test can also write a level that is too short or too long.
    for (size_t i = 0; i < values.size(); ++i) out << values[i] << (i % 14 == 13 ? "\r\n" : ",");
    if (!out) throw std::runtime_error("cannot write level " + std::to_string(number));
}

void writeLevel(const fs::path& dir, int number, const std::vector<std::string>& rows) {
    std::vector<int> values;
    for (const std::string& row : rows) {
        // Rows are strung together without their boundaries, so a row that isn't 14 digits long
        // shifts all the cells after it.
        for (char c : row) values.push_back(c - '0');
    }
    writeLevelValues(dir, number, values);
}

// Row 2 holds the start (2, 2), a box at (3, 2) and a target at (4, 2).
const std::vector<std::string> kOnePushLevel = {
    "22222222222222", "20340000000002", "20000000000002", "20000000000002",
    "20000000000002", "20000000000002", "20000000000002", "22222222222222",
};

const std::vector<std::string> kNoBoxLevel = {
    "22222222222222", "20000000000002", "20000000000002", "20000000000002",
    "20000000000002", "20000000000002", "20000000000002", "22222222222222",
};

GameDir::GameDir(std::string_view levnum, int levels) {
    // The TempDir base is constructed before this body runs, so path() can be used here. The
    // levels argument sets only how many level files exist; levnum may announce a different
    // number.
    writePictures(path());
    write("levnum", levnum);
    for (int n = 1; n <= levels; ++n) writeLevel(path(), n, kOnePushLevel);
}

GameRun runScripted(const fs::path& dir, std::string_view script, double limitSeconds) {
    hosts::HeadlessHost host;
    std::ostringstream trace;
    host.setTraceOutput(&trace);
    GameRun run;
    // The script must be scheduled before runGame, which returns only when the game has ended. The
    // callback fires during that call and fills run.shots; if the host has no framebuffer, the
    // name gets no entry, and a repeated name keeps the last shot.
    werkzeug::scheduleScript(host, werkzeug::parseScript(script), [&](const std::string& name) {
        if (const media::Framebuffer* fb = host.lastFramebuffer()) run.shots[name] = *fb;
    });
    // The host counts time in ticks of the PIT clock, so seconds are multiplied by its frequency.
    host.setTimeLimit(static_cast<uint64_t>(limitSeconds * static_cast<double>(media::kPitHz)));
    game::GameEnd end = game::runGame(host, dir);
    // trace is declared after host and so is destroyed first; detaching it keeps the host from
    // holding a pointer to a dead stream.
    host.setTraceOutput(nullptr);
    run.exitCode = end.exitCode;
    run.finalScreen = std::move(end.finalScreen);
    run.fileProblem = std::move(end.fileProblem);
    run.failedFile = std::move(end.failedFile);
    run.trace = trace.str();
    run.tones = host.toneChanges();
    return run;
}

std::vector<TraceLine> parseTrace(const std::string& trace) {
    std::vector<TraceLine> lines;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        TraceLine t;
        // "12.5 putImage boden" gives ms 12.5 and op "putImage boden". A line without a space is
        // taken as a time alone; one that doesn't start with a number, even a blank one, makes
        // stod throw.
        t.ms = std::stod(line.substr(0, space));
        t.op = space == std::string::npos ? "" : line.substr(space + 1);
        lines.push_back(std::move(t));
    }
    return lines;
}

std::vector<std::string> opsStartingWith(const std::vector<TraceLine>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    for (const TraceLine& t : lines) {
        // compare clamps the length, so an op shorter than the prefix simply doesn't match.
        if (t.op.compare(0, prefix.size(), prefix) == 0) out.push_back(t.op);
    }
    return out;
}

// To find the next match, pass the last index plus one, but check for -1 first, or the search
// starts again from 0.
int findOp(const std::vector<TraceLine>& lines, std::string_view op, size_t from) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].op == op) return static_cast<int>(i);
    }
    return -1;
}

uint8_t pixelAt(const media::Framebuffer& fb, int x, int y) {
    if (!fb.graphics || x < 0 || y < 0 || x >= fb.width || y >= fb.height) {
        throw std::out_of_range("no pixel there");
    }
    return fb.pixel(x, y);
}

uint8_t cellColour(const media::Framebuffer& fb, int column, int row) {
    // Cell (2, 1) reads pixel (105, 65), the middle of a 40 by 40 picture put at (85, 45).
    return pixelAt(fb, 40 * column + 25, 40 * row + 25);
}

}  // namespace testsupport
