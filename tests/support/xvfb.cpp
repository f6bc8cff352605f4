/*
 * Runs a private X server and, beside it, programs under test whose output goes to temporary
 * files. XvfbServer starts the server, learns its display number through a pipe and passes that
 * number to the tools it runs for finding, capturing and controlling windows. A window manager is
 * started separately, and closing a window through it depends on that. BackgroundProgram keeps the
 * process number until the exit is collected, and only then fills in the result.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/export/png_io.h"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The result points into the given strings, which must outlive it and stay unchanged until the
// exec. The closing null marks the end of the list for exec.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The current environment with the changes applied.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // "NAME=value" replaces or adds a variable; "-NAME" removes it.
    for (const std::string& change : changes) {
        const bool remove = !change.empty() && change[0] == '-';
        const std::string name = remove ? change.substr(1) : change.substr(0, change.find('='));
        // The '=' is part of the comparison, so a change to DISPLAY leaves a variable named
        // DISPLAY_X alone.
        std::erase_if(env,
                      [&](const std::string& entry) { return entry.compare(0, name.size() + 1, name + "=") == 0; });
        if (!remove) env.push_back(change);
    }
    return env;
}

// mkstemp creates the file at once, which reserves the name; the descriptor is not needed, and the
// caller removes the file.
fs::path temporaryFile(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    return pattern;
}

}  // namespace

bool haveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        // The last entry has no colon after it, so the end of the string serves instead. For
        // "/bin:/usr/bin" the ranges are 0 to 4 and 5 to 13; start then becomes 14 and the loop
        // ends.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// --- Xvfb ------------------------------------------------------------------

XvfbServer::XvfbServer(int width, int height) {
    // Failures here do not throw: the constructor leaves a reason in problem_ and display_ stays
    // empty.
    if (!haveProgram("Xvfb")) {
        problem_ = "Xvfb is not installed";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        problem_ = "pipe failed";
        return;
    }
    // The write end keeps its number across exec because pipe sets no close-on-exec flag, so it
    // can be passed as an argument.
    std::vector<std::string> argv = {
        "Xvfb",      "-displayfd", std::to_string(fds[1]),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> args = pointers(argv);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    // With the parent's copy closed, the server's death closes the last write end and wakes the
    // loop below instead of letting it wait out the 15 seconds.
    close(fds[1]);
    // Xvfb writes the display number it took once it accepts clients.
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < until && poll(&pfd, 1, 200) >= 0) {
        // A poll that timed out after 200 ms has no events set, so the loop just checks the clock
        // again.
        if (!(pfd.revents & (POLLIN | POLLHUP))) continue;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        problem_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    // The window manager is a client of the server, so it is stopped first. Each waitpid collects
    // the process, so no zombie stays behind.
    if (windowManager_ > 0) {
        kill(windowManager_, SIGTERM);
        waitpid(windowManager_, nullptr, 0);
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool XvfbServer::startWindowManager(const std::string& program) {
    if (display_.empty() || !haveProgram(program)) return false;
    std::vector<std::string> env = environmentWith({"DISPLAY=" + display_});
    std::vector<std::string> argv = {program};
    std::vector<char*> envPointers = pointers(env);
    std::vector<char*> args = pointers(argv);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execvpe(args[0], args.data(), envPointers.data());
        _exit(127);
    }
    if (pid < 0) return false;
    // Stored before the wait, so the destructor stops the manager even if it does not announce
    // itself in time.
    windowManager_ = pid;
    // A manager announces itself with this property on the root window.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        const RunResult check = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        // xprop can succeed although the property is missing, so its text is checked as well.
        if (check.exitCode == 0 && check.out.find("window id") != std::string::npos) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

void XvfbServer::useForSdlInThisProcess() const {
    // Must happen before SDL's video and audio start, since SDL reads these variables when it
    // picks its drivers. Without WAYLAND_DISPLAY it does not find a Wayland session and uses the X
    // display.
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
}

RunResult XvfbServer::run(const std::vector<std::string>& argv) const {
    // Bounded: a tool waiting on a window whose program has gone (import
    // does) fails the test instead of hanging the suite.
    std::vector<std::string> command = {"env", "DISPLAY=" + display_, "timeout", "30"};
    command.insert(command.end(), argv.begin(), argv.end());
    return runProgram(command, fs::temp_directory_path());
}

std::optional<std::string> XvfbServer::waitForWindow(const std::string& name, std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The search runs at least once, even with a timeout of zero.
    do {
        // xdotool takes the name as a regular expression. The anchors keep "Game" from matching
        // "Game 2", but special characters in the name keep their meaning.
        const RunResult found = run({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"});
        if (found.exitCode == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

media::RgbImage XvfbServer::capture(const std::string& window) const {
    const fs::path file = temporaryFile("xvfb-shot");
    media::RgbImage image;
    // The temporary name has no .png ending, so the prefix tells import the format: RGB without a
    // palette.
    if (run({"import", "-window", window, "png24:" + file.string()}).exitCode == 0) {
        try {
            image = tools::exporting::readPng(file);
        } catch (const std::exception&) {
        }
    }
    fs::remove(file);
    // If the tool or the reading failed, this is still the default-constructed image.
    return image;
}

bool XvfbServer::sendKeys(const std::string& window, const std::vector<std::string>& keys) const {
    // The wait for focus has its own limit of 5 seconds and its result is not used. The keys name
    // no window, so they go to whichever one has the focus.
    run({"timeout", "5", "xdotool", "windowfocus", "--sync", window});
    std::vector<std::string> command = {"xdotool", "key", "--delay", "40"};
    command.insert(command.end(), keys.begin(), keys.end());
    return run(command).exitCode == 0;
}

bool XvfbServer::closeThroughWindowManager(const std::string& window) const {
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    // Alt+F4 acts on the active window, so it is sent only once that is the wanted one. The tool
    // ends its answer with a newline, hence the one added here.
    while (run({"xdotool", "getactivewindow"}).out != window + "\n") {
        if (std::chrono::steady_clock::now() > until) return false;
        run({"timeout", "5", "xdotool", "windowactivate", "--sync", window});
    }
    return run({"xdotool", "key", "alt+F4"}).exitCode == 0;
}

// --- background programs ---------------------------------------------------

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv, const fs::path& cwd,
                                     const std::vector<std::string>& environment)
    : outFile_(temporaryFile("bg-out")), errFile_(temporaryFile("bg-err")) {
    std::vector<std::string> env = environmentWith(environment);
    std::vector<std::string> args = emulated(argv);
    std::vector<char*> envPointers = pointers(env);
    std::vector<char*> argPointers = pointers(args);
    // temporaryFile already created both files, so no O_CREAT is needed. A file, unlike a pipe,
    // does not fill up and block a program whose output is not being read.
    const int out = open(outFile_.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(errFile_.c_str(), O_WRONLY | O_TRUNC);
    pid_ = fork();
    if (pid_ == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        // A failed setup gives the same exit code as a failed exec, 127.
        if (dup2(devNull, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        execvpe(argPointers[0], argPointers.data(), envPointers.data());
        _exit(127);
    }
    close(out);
    close(err);
}

BackgroundProgram::~BackgroundProgram() {
    // waitForExit sets pid_ to -1 after collecting the exit. Without this check, kill would get
    // -1, which addresses all processes the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    fs::remove(outFile_);
    fs::remove(errFile_);
}

void BackgroundProgram::signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
}

bool BackgroundProgram::waitForExit(std::chrono::milliseconds timeout) {
    // After a collected exit, a further call returns at once and leaves the result as it was.
    if (pid_ <= 0) return true;
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
    // Death by a signal is reported the way shells do: SIGTERM, number 15, gives 143.
    result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result_.out = readFileBytes(outFile_);
    result_.err = readFileBytes(errFile_);
    return true;
}

}  // namespace testsupport
