/*
 * Starts a program on a new pseudo-terminal and drives it from the master side. The constructor
 * opens the pair, notes the settings and forks; the child makes the slave its terminal and
 * executes the program. Typed bytes are written to the master, and reads go through readSome,
 * which appends to output_. running() collects the exit status once, and waitExit repeats it while
 * draining output.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/process.h"

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Cuts to whole milliseconds, so 0.4 ms left already counts as 0. A passed deadline gives 0 rather
// than a negative number, which poll would take as "wait without limit".
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

[[noreturn]] void execChild(const PtyOptions& options) {
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TERM", "xterm", 1);
    // putenv keeps the pointer and makes no copy; the strings live in options, which stays in
    // place until the exec. Coming after the two defaults, an entry such as TERM=dumb replaces
    // them.
    for (const auto& entry : options.env) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The test's own signal dispositions are not the program's business.
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    // A blocked-signal mask survives exec, so a signal blocked in the test would stay blocked in
    // the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace

PtySession::PtySession(const PtyOptions& given) {
    if (given.argv.empty()) throw std::invalid_argument("PtySession: no program");
    PtyOptions options = given;
    options.argv = emulated(given.argv);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Read before the fork, so the program cannot have changed anything yet.
    tcgetattr(slave_, &initial_);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        close(master_);
        // New session with the pty as controlling terminal and stdio.
        if (login_tty(slave_) != 0) _exit(126);
        execChild(options);
    }
    // The slave stays open here, so the settings can be read after the
    // program ended and reads never fail with EIO.
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
    // Once reaped, the process number may belong to another process, so it must not be signalled
    // again.
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

termios PtySession::currentSettings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

void PtySession::type(const std::string& bytes) {
    size_t done = 0;
    // A write may take only part of the bytes; the loop goes on from where it stopped.
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("write to pty: ") + std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
}

bool PtySession::readSome(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

void PtySession::readFor(std::chrono::milliseconds duration) {
    const auto deadline = Clock::now() + duration;
    while (msLeft(deadline) > 0) readSome(msLeft(deadline));
}

bool PtySession::readUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // The output gathered earlier is tested first, so a condition that already holds succeeds even
    // with a limit of zero.
    while (!done(output_)) {
        if (msLeft(deadline) == 0) return false;
        readSome(std::min(msLeft(deadline), 50));
    }
    return true;
}

bool PtySession::running() {
    if (reaped_) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r != pid_) return true;
    reaped_ = true;
    exit_.exited = WIFEXITED(status);
    // exit(3) gives exited = true and code 3; death by SIGKILL gives exited = false and code 9.
    exit_.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
    return false;
}

std::optional<PtyExit> PtySession::waitExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // Reading while waiting is needed: a program that fills the terminal's buffer blocks in its
    // write and would not reach its end.
    while (running()) {
        if (msLeft(deadline) == 0) return std::nullopt;
        readSome(std::min(msLeft(deadline), 20));
    }
    // What the program wrote just before it ended.
    while (readSome(20)) {
    }
    return exit_;
}

bool sameTerminalSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace testsupport
