#pragma once
// Where two texts of many lines first part, for a test failure that a reader
// can act on: comparing a long trace as one string prints both whole.

#include <string>

namespace testsupport {

// Empty when got and want are equal; else names the first line that differs,
// with a few lines of what both share before it and of each after it.
// `what` names the text in the report.
std::string firstDifference(const std::string& what, const std::string& got, const std::string& want);

}  // namespace testsupport
