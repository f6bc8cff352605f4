// Script parsing and the key names of headless runs.

#include "tools/werkzeug/run_script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <sstream>

namespace werkzeug {

namespace {

// A key that types no ASCII character has character 0, so the scan code alone tells such keys
// apart.
struct NamedKey {
    std::string_view name;
    uint8_t character;
    uint8_t scan;
};

// Names match exactly, with upper and lower case distinct. The array size must equal the number of
// entries: a spare element would have an empty name, and keyByName would accept an empty string as
// that key.
constexpr std::array<NamedKey, 27> kNamedKeys{{
    {"Enter", 13, 0x1C}, {"Escape", 27, 0x01}, {"Up", 0, 0x48},       {"Down", 0, 0x50},      {"Left", 0, 0x4B},
    {"Right", 0, 0x4D},  {"Space", 32, 0x39},  {"Tab", 9, 0x0F},      {"Backspace", 8, 0x0E}, {"F1", 0, 0x3B},
    {"F2", 0, 0x3C},     {"F3", 0, 0x3D},      {"F4", 0, 0x3E},       {"F5", 0, 0x3F},        {"F6", 0, 0x40},
    {"F7", 0, 0x41},     {"F8", 0, 0x42},      {"F9", 0, 0x43},       {"F10", 0, 0x44},       {"F11", 0, 0x85},
    {"F12", 0, 0x86},    {"PageUp", 0, 0x49},  {"PageDown", 0, 0x51}, {"Home", 0, 0x47},      {"End", 0, 0x4F},
    {"Insert", 0, 0x52}, {"Delete", 0, 0x53},
}};

// The scan code of the key that gives a printable character on a US
// keyboard; shifted characters share the key of their unshifted partner.
std::optional<uint8_t> scanOfCharacter(char c) {
    // Each row lists neighbouring keys in scan code order, and the shifted row runs parallel to
    // it, so the position in either row is the offset from the row's first code. '%' stands at
    // position 4 of the first shifted row, which gives 0x02 + 4 = 0x06. A space is in no row and
    // has to be written as Space.
    static constexpr std::string_view kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static constexpr std::string_view kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    static constexpr uint8_t kFirstScan[] = {0x02, 0x10, 0x1E, 0x2B};
    for (size_t r = 0; r < 4; ++r) {
        size_t at = kRows[r].find(c);
        if (at == std::string_view::npos) at = kShifted[r].find(c);
        if (at != std::string_view::npos) return static_cast<uint8_t>(kFirstScan[r] + at);
    }
    return std::nullopt;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        // Only a # that begins a word starts a comment; 'shot a#1' keeps the name a#1.
        if (word[0] == '#') break;
        out.push_back(word);
    }
    return out;
}

uint64_t parseMilliseconds(const std::string& text, int line) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A billion seconds is far beyond any run: a longer wait is a slip.
    constexpr uint64_t kLongestWait = 1'000'000'000'000;
    // from_chars stops at the first character that is no digit, so ptr != end rejects "10ms" and
    // "1.5". A minus sign fails because the type is unsigned, and a number too big for 64 bits is
    // reported through ec.
    if (ec != std::errc() || ptr != end || value > kLongestWait) {
        throw ScriptError(line, "wait needs a whole number of milliseconds, not '" + text + "'");
    }
    return value;
}

// The name becomes part of a path when the shot is written, so separators and the two dot names
// are refused to keep the picture inside the directory for shots.
bool plainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || std::iscntrl(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

int parseCoordinate(const std::string& text, int line) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Off the picture is allowed (a pointer may leave it), but not far.
    constexpr int kFarthest = 100'000;
    // A leading minus is accepted here, unlike in a wait, but a leading plus is not: "-5" passes
    // and "+5" is an error.
    if (ec != std::errc() || ptr != end || value < -kFarthest || value > kFarthest) {
        throw ScriptError(line, "a pointer position is a whole number of pixels, not '" + text + "'");
    }
    return value;
}

// The button is optional: at is the index where its word would stand, and a list that ends before
// it means left. The callers check the word count first, so no surplus word goes unnoticed.
media::PointerButton parseButton(const std::vector<std::string>& w, size_t at, int line) {
    if (w.size() <= at || w[at] == "left") return media::PointerButton::Left;
    if (w[at] == "right") return media::PointerButton::Right;
    throw ScriptError(line, "the button is left or right, not '" + w[at] + "'");
}

// A click: the pointer moves to its place, presses and lets go there.
std::vector<media::PointerEvent> clickEvents(const std::vector<std::string>& w, int line) {
    // The command word itself counts, so three words are a click without a button and four are one
    // with it.
    if (w.size() != 3 && w.size() != 4) throw ScriptError(line, "click takes X Y and left or right");
    using Kind = media::PointerEvent::Kind;
    const int x = parseCoordinate(w[1], line);
    const int y = parseCoordinate(w[2], line);
    const media::PointerButton b = parseButton(w, 3, line);
    return {{Kind::Move, x, y, media::PointerButton::Neither}, {Kind::Press, x, y, b}, {Kind::Release, x, y, b}};
}

// A drag: pressed at the start, moved to the end in one go, let go there.
std::vector<media::PointerEvent> dragEvents(const std::vector<std::string>& w, int line) {
    if (w.size() != 5 && w.size() != 6) throw ScriptError(line, "drag takes X1 Y1 X2 Y2 and left or right");
    using Kind = media::PointerEvent::Kind;
    const int x1 = parseCoordinate(w[1], line);
    const int y1 = parseCoordinate(w[2], line);
    const int x2 = parseCoordinate(w[3], line);
    const int y2 = parseCoordinate(w[4], line);
    const media::PointerButton b = parseButton(w, 5, line);
    constexpr auto kNeither = media::PointerButton::Neither;
    return {{Kind::Move, x1, y1, kNeither},
            {Kind::Press, x1, y1, b},
            {Kind::Move, x2, y2, kNeither},
            {Kind::Release, x2, y2, b}};
}

// Needs at least one word, because w[0] is read unchecked; parseScript skips blank and comment
// lines before calling. Only the fields of the command's own kind are filled, so milliseconds
// stays 0 for everything but a wait, and parseScript's sum relies on that.
ScriptCommand parseLine(const std::vector<std::string>& w, int line) {
    ScriptCommand cmd;
    cmd.line = line;
    const std::string& op = w[0];
    if (op == "wait") {
        if (w.size() != 2) throw ScriptError(line, "wait takes one number of milliseconds");
        cmd.kind = ScriptCommand::Kind::Wait;
        cmd.milliseconds = parseMilliseconds(w[1], line);
    } else if (op == "key") {
        if (w.size() < 2) throw ScriptError(line, "key needs at least one key name");
        cmd.kind = ScriptCommand::Kind::Key;
        for (size_t i = 1; i < w.size(); ++i) {
            const auto key = keyByName(w[i]);
            if (!key) throw ScriptError(line, "unknown key name '" + w[i] + "'");
            cmd.keys.push_back(*key);
        }
    } else if (op == "shot") {
        if (w.size() != 2 || !plainFileName(w[1])) throw ScriptError(line, "shot takes one plain file name");
        cmd.kind = ScriptCommand::Kind::Shot;
        cmd.shotName = w[1];
    } else if (op == "click" || op == "drag") {
        cmd.kind = ScriptCommand::Kind::Pointer;
        cmd.pointer = op == "click" ? clickEvents(w, line) : dragEvents(w, line);
    } else {
        throw ScriptError(line, "unknown command '" + op + "'");
    }
    return cmd;
}

}  // namespace

ScriptError::ScriptError(int l, const std::string& message)
    : std::runtime_error("line " + std::to_string(l) + ": " + message), line(l) {}

std::optional<ScriptKey> keyByName(std::string_view name) {
    if (name == "CtrlBreak") return ScriptKey{true, {0, 0}};
    // Ctrl and a letter types the letter's control character (Ctrl+A is 1)
    // with the letter's key.
    constexpr std::string_view kCtrl = "Ctrl+";
    // The letter's case does not matter here: Ctrl+C and Ctrl+c both give character 'c' - 'a' + 1
    // = 3 with scan code 0x2B + 3 = 0x2E. The scan lookup is dereferenced unchecked because kRows
    // contains each letter from a to z.
    if (name.size() == kCtrl.size() + 1 && name.substr(0, kCtrl.size()) == kCtrl &&
        std::isalpha(static_cast<unsigned char>(name.back()))) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name.back())));
        return ScriptKey{false, {static_cast<uint8_t>(letter - 'a' + 1), *scanOfCharacter(letter)}};
    }
    for (const NamedKey& k : kNamedKeys) {
        if (k.name == name) return ScriptKey{false, {k.character, k.scan}};
    }
    // The character keeps its case while the scan code names the key, so 'a' gives 97 and 'A'
    // gives 65, both with 0x1E.
    if (name.size() == 1) {
        if (const auto scan = scanOfCharacter(name[0])) {
            return ScriptKey{false, {static_cast<uint8_t>(name[0]), *scan}};
        }
    }
    return std::nullopt;
}

std::vector<ScriptCommand> parseScript(std::istream& in) {
    std::vector<ScriptCommand> script;
    std::string line;
    int number = 0;
    uint64_t total = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so that error messages give the line
        // as an editor shows it.
        ++number;
        // getline removes only the line feed; this drops the carriage return of a script with CR
        // LF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto w = words(line);
        if (w.empty()) continue;
        script.push_back(parseLine(w, number));
        // Past this sum the clock would wrap and later commands would fall
        // before earlier ones.
        total += script.back().milliseconds;
        // Tested after each command, so the sum exceeds the limit by at most one wait, itself
        // capped by parseMilliseconds, and cannot wrap before the test sees it.
        if (total > kLongestScript) {
            throw ScriptError(number, "the waits add up to more than " + std::to_string(kLongestScript) +
                                          " milliseconds, more than the clock counts");
        }
    }
    return script;
}

std::vector<ScriptCommand> parseScript(std::string_view text) {
    std::istringstream in{std::string(text)};
    return parseScript(in);
}

// Adding 500 before the division by 1000 rounds to nearest, with halves going up. The product fits
// 64 bits only for ms up to kLongestScript, which parseScript guarantees for the sum of a script's
// waits.
uint64_t millisecondsToClocks(uint64_t ms) { return (ms * media::kPitHz + 500) / 1000; }

uint64_t scheduleScript(hosts::HeadlessHost& host, const std::vector<ScriptCommand>& script,
                        const std::function<void(const std::string& shotName)>& shot) {
    uint64_t ms = 0;
    for (const ScriptCommand& cmd : script) {
        // Converted from the whole sum each time, not added up from rounded pieces, so rounding
        // errors do not build up over many waits. Only a wait moves ms, so commands between two
        // waits share one clock: after 'wait 100' and 'wait 50', a key and a shot both fall at 150
        // ms.
        const uint64_t clock = millisecondsToClocks(ms);
        switch (cmd.kind) {
            case ScriptCommand::Kind::Wait: ms += cmd.milliseconds; break;
            case ScriptCommand::Kind::Key:
                for (const ScriptKey& key : cmd.keys) {
                    if (key.ctrlBreak) {
                        host.requestBreakAt(clock);
                    } else {
                        host.typeKey(clock, key.stroke);
                    }
                }
                break;
            case ScriptCommand::Kind::Pointer:
                // The events of a click or drag share one clock as well and are handed over in
                // list order, move before press before release.
                for (const media::PointerEvent& e : cmd.pointer) host.pointAt(clock, e);
                break;
            case ScriptCommand::Kind::Shot: {
                const std::string name = cmd.shotName;
                // The callback runs later, when the host's time gets there, so it holds copies of
                // both. A reference to shot could dangle, since a caller that passes a lambda
                // creates a std::function that lives only for this call.
                host.at(clock, [shot, name] { shot(name); });
                break;
            }
        }
    }
    // A wait at the end counts too: 'shot a' followed by 'wait 500' returns the clock of 500 ms,
    // although the shot falls at 0.
    return millisecondsToClocks(ms);
}

}  // namespace werkzeug
