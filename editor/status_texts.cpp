/*
 * Builds each text afresh from its arguments and keeps no state, so the functions can be called in
 * any order. Umlauts are spliced in as single code page 437 bytes, which makes a text's size its
 * width in screen columns. The texts on a board take the facts and verdict worked out elsewhere
 * and only choose the wording.
 */
#include "editor/status_texts.h"

namespace editor::texts {

namespace {

// Code page 437 for the letters German needs here.
constexpr const char* kAe = "\x84";
constexpr const char* kOe = "\x94";
// The umlauts stand apart from the words because a hex escape swallows every hex digit after it:
// "\x81fe" would be read as one escape, not as this byte and "fe".
constexpr const char* kUe = "\x81";

// Only 1 takes the singular, so 0 gives "0" with the plural.
std::string count(int n, const char* one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? std::string(one) : many);
}

std::string name(int level) { return "l" + std::to_string(level); }

}  // namespace

// Level 7, new and unsaved, gives the level number, then "(neu)", then the mark for changes, in
// that order.
std::string title(int level, bool isNew, bool unsaved) {
    std::string text = "Baukasten - Level " + std::to_string(level);
    if (isNew) text += " (neu)";
    // The std::string starts the chain because two plain character pointers cannot be joined with
    // +.
    if (unsaved) text += std::string(" - ge") + kAe + "ndert";
    return text;
}

std::string unreachedNote(int level, int levelCount) {
    // The last counted level is still reached: with a count of 5, level 5 gets no note and level 6
    // does.
    if (level <= levelCount) return {};
    return "Das Spiel endet nach Level " + std::to_string(levelCount) + " (levnum): Level " + std::to_string(level) +
           " erreicht es nicht.";
}

std::string facts(const BoardFacts& f) {
    std::string text = "Kisten: " + std::to_string(f.boxes) + "   Ziele: " + std::to_string(f.targets) + "   ";
    text += f.enclosed ? "geschlossen" : std::string("nicht geschlossen");
    if (!f.startWalkable) text += "   Start nicht begehbar";
    return text;
}

std::string verdict(const Verdict& v, const BoardFacts& f) {
    switch (v.kind) {
        case Verdict::Kind::Thinking: return std::string("pr") + kUe + "fe ...";
        case Verdict::Kind::Solvable:
            // One move and one push read "1 Zug, 1 Schub"; any other number takes the plural, each
            // count on its own.
            return std::string("l") + kOe + "sbar: " + count(v.moves(), "Zug", std::string("Z") + kUe + "ge") + ", " +
                   count(v.pushes, "Schub", std::string("Sch") + kUe + "be");
        case Verdict::Kind::Unsolvable: return std::string("unl") + kOe + "sbar";
        case Verdict::Kind::Undecided:
            // Undecided covers two cases, told apart by the facts: a board that may be searched
            // but gave no answer, and one whose start or enclosure rules a search out.
            return f.searchable() ? std::string("nicht entschieden") : std::string("nicht pr") + kUe + "fbar";
    }
    return {};
}

std::string help(int line) {
    switch (line) {
        case 1: return std::string("0..4 setzen  Strg+Z/Y zur") + kUe + "ck/vor";
        case 2: return std::string("F2 Speichern  F8 L") + kOe + "sung  F9 Spielen";
        // Bytes 18 and 19 (hex) are the up and down arrows in code page 437.
        case 3: return "Bild\x18/\x19 Level   Esc Ende";
        default: return {};
    }
}

std::string tileName(int code) {
    switch (code) {
        case 0: return "Boden";
        case 1: return "Leer";
        case 2: return "Mauer";
        case 3: return "Kiste";
        case 4: return "Ziel";
        default: return "?";
    }
}

std::string askDiscard(int level) {
    return std::string("Ge") + kAe + "nderungen an " + name(level) + " verwerfen? J/N";
}

std::string saved(int level) { return "Gespeichert als " + name(level) + "."; }

std::string notSaved(int level, const std::string& reason) { return name(level) + " nicht gespeichert: " + reason; }

std::string unreadable(int level, int error) {
    return name(level) + " ist nicht lesbar (Fehler " + std::to_string(error) + "): ein neues Feld.";
}

std::string startTakesOnlyWalkable() { return std::string("Der Start nimmt nur Boden (0) oder Leer (1)."); }

std::string nothingToUndo() { return std::string("Nichts mehr r") + kUe + "ckg" + kAe + "ngig zu machen."; }

std::string nothingToRedo() { return "Nichts mehr zu wiederholen."; }

// Every kind but Thinking gets the second text, even Solvable, so ask for this only when there is
// no solution to show.
std::string noSolutionKnown(const Verdict& v) {
    if (v.kind == Verdict::Kind::Thinking) return std::string("Die Pr") + kUe + "fung l" + kAe + "uft noch.";
    return std::string("Keine L") + kOe + "sung bekannt.";
}

std::string solutionStopped() { return std::string("L") + kOe + "sung abgebrochen."; }

std::string playEnded(bool completed) {
    return completed ? std::string("Level geschafft.") : std::string("Spiel verlassen.");
}

std::string playFailed(int error) { return "Spiel abgebrochen: Fehler " + std::to_string(error) + "."; }

}  // namespace editor::texts
