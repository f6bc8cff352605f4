#pragma once
// Runs a program on a fresh pseudo-terminal, as if a user had started it in
// a terminal window: the program's standard input, output and error are the
// terminal, which is also its controlling terminal, so Ctrl+C typed into it
// raises SIGINT. The test types bytes, reads what the program writes, and
// can look at the terminal's settings before and after.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct PtyOptions {
    std::vector<std::string> argv;  // argv[0] a path, or a name searched in PATH
    std::filesystem::path cwd = ".";
    // Added to the environment (NAME=value); LC_ALL and TERM are set by default.
    std::vector<std::string> env;
    int rows = 25;
    int columns = 80;
};

// How the program ended.
struct PtyExit {
    bool exited = false;  // by exit(); else by a signal
    int code = -1;        // exit code, or the signal number
};

class PtySession {
public:
    explicit PtySession(const PtyOptions& options);
    // Kills the program if it still runs.
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    PtySession(PtySession&&) = delete;
    PtySession& operator=(PtySession&&) = delete;

    pid_t pid() const { return pid_; }
    // The terminal's settings as the program found them at start.
    const termios& initialSettings() const { return initial_; }
    // The terminal's settings now.
    termios currentSettings() const;

    // Types bytes into the terminal.
    void type(const std::string& bytes);
    // Everything the program has written so far (read by readFor/readUntil).
    const std::string& output() const { return output_; }
    // Reads what comes within the given time.
    void readFor(std::chrono::milliseconds duration);
    // Reads until done(output) holds; false if it does not within the limit.
    bool readUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for the program to end, reading its output meanwhile; nothing
    // if it still runs after the limit.
    std::optional<PtyExit> waitExit(std::chrono::milliseconds limit = std::chrono::seconds(20));
    bool running();

private:
    bool readSome(int timeoutMs);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    PtyExit exit_;
    termios initial_{};
    std::string output_;
};

// True when the two settings agree in every flag and control character.
bool sameTerminalSettings(const termios& a, const termios& b);

}  // namespace testsupport
