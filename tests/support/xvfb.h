#pragma once
// Real windows for tests: a private Xvfb server, programs started in the
// background on it, and the X tools (xdotool, xwininfo, import) run against it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "media/display/render.h"
#include "tests/support/process.h"

namespace testsupport {

// How long a test waits for a program it watches (a window, a picture, an
// end): a guard against a hang, never a measure of speed, since a loaded
// machine may take many seconds for what takes a fraction of one at rest.
inline constexpr std::chrono::seconds kHangGuard{120};

// True if the program is found in PATH.
bool haveProgram(const std::string& name);

// An Xvfb server of its own, on a display number it picks itself, gone
// with the object.
class XvfbServer {
public:
    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    XvfbServer(XvfbServer&&) = delete;
    XvfbServer& operator=(XvfbServer&&) = delete;

    // ":N", or empty if the server did not start (see problem()).
    const std::string& display() const { return display_; }
    const std::string& problem() const { return problem_; }

    // Starts a window manager (for fullscreen and the usable area, which
    // need one); true once it manages the screen.
    bool startWindowManager(const std::string& program);
    bool hasWindowManager() const { return windowManager_ > 0; }

    // Points SDL in this process at this server: its X11 driver only, and the
    // dummy audio driver, so that no test or benchmark plays sound.
    void useForSdlInThisProcess() const;

    // Runs an X tool on this display and returns what it did.
    RunResult run(const std::vector<std::string>& argv) const;

    // Waits until a window with exactly this name exists; its id, or
    // nothing after the timeout.
    std::optional<std::string> waitForWindow(const std::string& name, std::chrono::milliseconds timeout) const;
    // The window's contents, or an empty image if it cannot be read.
    media::RgbImage capture(const std::string& window) const;
    // Gives the window the keyboard and types the xdotool key names.
    bool sendKeys(const std::string& window, const std::vector<std::string>& keys) const;
    // Asks the window manager to close the window, as Alt+F4 does, once the
    // manager has made it the active window: before that, the manager's
    // Alt+F4 would close nothing.
    bool closeThroughWindowManager(const std::string& window) const;

private:
    pid_t pid_ = -1;
    pid_t windowManager_ = -1;
    std::string display_;
    std::string problem_;
};

// A program running in the background with some environment variables set
// or removed ("NAME=value" sets, "-NAME" removes). Its output goes to files
// read when it has ended. Killed with the object if it still runs.
class BackgroundProgram {
public:
    BackgroundProgram(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                      const std::vector<std::string>& environment);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    BackgroundProgram(BackgroundProgram&&) = delete;
    BackgroundProgram& operator=(BackgroundProgram&&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) const;
    // True once the program has ended within the timeout; then result() holds
    // its exit status (128 + signal if a signal ended it) and its output.
    bool waitForExit(std::chrono::milliseconds timeout);
    const RunResult& result() const { return result_; }

private:
    pid_t pid_ = -1;
    std::filesystem::path outFile_, errFile_;
    RunResult result_;
};

}  // namespace testsupport
