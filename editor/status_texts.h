#pragma once
// The editor's German texts, in code page 437 as the screen prints them.

#include <string>

#include "editor/verdict.h"

namespace editor::texts {

std::string title(int level, bool isNew, bool unsaved);
// Where the game will not reach the level: empty when it will.
std::string unreachedNote(int level, int levelCount);
std::string facts(const BoardFacts& facts);
std::string verdict(const Verdict& verdict, const BoardFacts& facts);
std::string help(int line);  // 1..3
std::string tileName(int code);

std::string askDiscard(int level);
std::string saved(int level);
std::string notSaved(int level, const std::string& reason);
std::string unreadable(int level, int error);
std::string startTakesOnlyWalkable();
std::string nothingToUndo();
std::string nothingToRedo();
std::string noSolutionKnown(const Verdict& verdict);
std::string solutionStopped();
std::string playEnded(bool completed);
std::string playFailed(int error);

}  // namespace editor::texts
