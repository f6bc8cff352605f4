/*
 * Splits both texts into lines, walks them in step to the first unequal pair and prints a numbered
 * window around it. linesOf marks a missing last newline before the comparison, so the mark takes
 * part in it, while shown escapes bytes only for printing. Line indexes count from 0 in the code
 * and from 1 in the report.
 */
#include "tests/support/first_difference.h"

#include <algorithm>
#include <vector>

namespace testsupport {
namespace {

constexpr size_t kContext = 3;

// The lines of a text; a last line without its newline counts as a line too,
// and a missing last newline shows as a difference.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + " (no newline at the end)");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Carriage returns and other control bytes, which a terminal would swallow.
std::string shown(const std::string& line) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up don't turn negative where char is signed and pass for
    // control bytes. Byte 0x1b has the halves 1 and 11 and prints as \x1b.
    for (unsigned char c : line) {
        if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 && c != '\t') {
            const char* hex = "0123456789abcdef";
            out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void appendLines(std::string& report, const char* label, const std::vector<std::string>& lines, size_t from,
                 size_t to) {
    // Reached when one text is the beginning of the other: the shorter one has no line at the
    // difference.
    if (from >= lines.size()) {
        report += std::string("  ") + label + " (ends here)\n";
        return;
    }
    for (size_t i = from; i < std::min(to, lines.size()); ++i)
        report += std::string("  ") + label + " " + std::to_string(i + 1) + ": " + shown(lines[i]) + "\n";
}

}  // namespace

std::string firstDifference(const std::string& what, const std::string& got, const std::string& want) {
    if (got == want) return "";
    const std::vector<std::string> g = linesOf(got);
    const std::vector<std::string> w = linesOf(want);
    size_t first = 0;
    while (first < g.size() && first < w.size() && g[first] == w[first]) ++first;

    std::string report = what + ": first difference at line " + std::to_string(first + 1) + " (got " +
                         std::to_string(g.size()) + " lines, want " + std::to_string(w.size()) + ")\n";
    appendLines(report, "both", w, first - std::min(first, kContext), first);
    appendLines(report, "want", w, first, first + kContext);
    appendLines(report, "got ", g, first, first + kContext);
    return report;
}

}  // namespace testsupport
