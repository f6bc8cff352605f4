#pragma once
// Runs programs of this build as the unprivileged user nobody, for the tests
// of what file permissions stop: root reads and writes any file anyway.
//
// nobody may not reach the build tree at all (a checkout under a home of
// mode 0700, such as root's), so each program runs from a copy in a
// directory that anyone may read. In a cross build the emulator, which then
// runs as nobody, loads the target's libraries and locale data from the
// build tree too: the libraries the program loads and the emulator's other
// directories are copied beside it.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class AsNobody {
public:
    // Copies the given programs of this build; nothing to copy when the
    // tests run as a user other than root.
    explicit AsNobody(const std::vector<std::filesystem::path>& programs);
    // Removes the copies.
    ~AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    AsNobody(AsNobody&&) = delete;
    AsNobody& operator=(AsNobody&&) = delete;

    // Why the user cannot be switched here; empty when it can.
    const std::string& problem() const { return problem_; }

    // Words to put before a command whose program is one of those given to
    // the constructor: they run its copy as nobody (through the emulator in
    // a cross build, which runProgram and PtySession put in front of the
    // program). Empty when the tests already run as an unprivileged user.
    const std::vector<std::string>& prefix() const { return prefix_; }

private:
    std::filesystem::path dir_;
    std::string problem_;
    std::vector<std::string> prefix_;
};

}  // namespace testsupport
