#pragma once
// The terminal the tool runs on: single keys without echo while the tool
// runs, the break request (Ctrl+C, or whatever the terminal sends as its
// interrupt), and the terminal's own state put back on every way out.

#include <chrono>
#include <string_view>

namespace setup {

// Thrown where a pending break request is acted on.
struct BreakRequest {};

// Opens /dev/null on whichever of standard input, output and error is
// closed, so that no descriptor the tool opens later takes their place.
void openClosedStandardDescriptors();

class TerminalSession {
public:
    // Switches a terminal on standard input to single-key mode without echo
    // and installs the signal handlers. Standard input that is no terminal
    // is left as it is.
    TerminalSession();
    // Puts the terminal back as it was found.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    // One session per process, which puts the terminal back once, when it goes.
    TerminalSession(TerminalSession&&) = delete;
    TerminalSession& operator=(TerminalSession&&) = delete;

    bool breakRequested() const;
    // Readable once a break request has come in; for poll().
    int breakFd() const;
    // Throws BreakRequest if one is pending.
    void checkBreak() const;
    // Drops the keys typed but not yet read.
    void dropWaitingKeys();
    // Waits the whole given time: a break request that comes in meanwhile
    // is acted on at the next output or key read.
    static void pause(std::chrono::milliseconds duration);

    // Writes to standard output as it is, whole, retrying after signals.
    static void writeOut(std::string_view bytes);
};

}  // namespace setup
