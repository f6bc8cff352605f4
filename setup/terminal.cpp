#include "setup/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <thread>

namespace setup {
namespace {

// Everything the signal handlers touch lives here, set up before the
// handlers are installed.
termios savedTermios;
volatile sig_atomic_t termiosChanged = 0;
volatile sig_atomic_t breakFlag = 0;
int breakPipe[2] = {-1, -1};

// Colours back to the terminal's defaults; the screen contents stay.
constexpr char kResetAttributes[] = "\033[0m";

// Signals whose default action ends the process: the handler puts the
// terminal back and then lets the default action happen.
constexpr int kEndingSignals[] = {SIGHUP,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                  SIGXCPU, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};

void writeAllRaw(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

// Async-signal-safe: only tcsetattr and write.
void restoreTerminal() {
    if (termiosChanged) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
        termiosChanged = 0;
    }
    writeAllRaw(STDOUT_FILENO, kResetAttributes, sizeof kResetAttributes - 1);
}

void onBreakSignal(int) {
    const int savedErrno = errno;
    breakFlag = 1;
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = write(breakPipe[1], &wake, 1);
    errno = savedErrno;
}

// Installed with SA_RESETHAND: raising the signal again after the handler
// returns runs the default action, so the exit status still tells which
// signal ended the tool.
void onEndingSignal(int sig) {
    restoreTerminal();
    raise(sig);
}

void installHandler(int sig, void (*handler)(int), int flags) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored by whoever started us (nohup and the like) stays so.
    if (old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

void enterKeyMode() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTermios) != 0) return;
    termios keys = savedTermios;
    keys.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    // Ctrl+S, Ctrl+Q, Ctrl+Z and Ctrl+\ are plain (ignored) keys here; the
    // interrupt character stays the break request.
    keys.c_iflag &= ~IXON;
    keys.c_cc[VSUSP] = _POSIX_VDISABLE;
    keys.c_cc[VQUIT] = _POSIX_VDISABLE;
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    termiosChanged = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) termiosChanged = 0;
}

}  // namespace

void openClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one, as those below it are open.
        const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

TerminalSession::TerminalSession() {
    if (pipe2(breakPipe, O_CLOEXEC | O_NONBLOCK) != 0) breakPipe[0] = breakPipe[1] = -1;
    // A file size limit must show as a failed write, not end the tool.
    signal(SIGXFSZ, SIG_IGN);
    for (const int sig : kEndingSignals) installHandler(sig, onEndingSignal, SA_RESETHAND);
    // No SA_RESTART: a key read blocked in poll() must wake up.
    installHandler(SIGINT, onBreakSignal, 0);
    enterKeyMode();
}

TerminalSession::~TerminalSession() { restoreTerminal(); }

bool TerminalSession::breakRequested() const { return breakFlag != 0; }

int TerminalSession::breakFd() const { return breakPipe[0]; }

void TerminalSession::checkBreak() const {
    if (breakRequested()) throw BreakRequest{};
}

void TerminalSession::dropWaitingKeys() {
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

void TerminalSession::pause(std::chrono::milliseconds duration) {
    // sleep_for sleeps again for the rest of the time after a signal.
    std::this_thread::sleep_for(duration);
}

void TerminalSession::writeOut(std::string_view bytes) { writeAllRaw(STDOUT_FILENO, bytes.data(), bytes.size()); }

}  // namespace setup
