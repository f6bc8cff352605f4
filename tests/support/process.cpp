#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

// Set for the test suites; benchmarks that borrow this file run natively.
#ifndef QR_EMULATOR
#define QR_EMULATOR ""
#endif

namespace testsupport {
namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { check(pipe2(fd, O_CLOEXEC) == 0, "pipe2"); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    Pipe(Pipe&&) = delete;
    Pipe& operator=(Pipe&&) = delete;
    void closeEnd(int i) {
        if (fd[i] >= 0) close(fd[i]);
        fd[i] = -1;
    }
};

[[noreturn]] void execChild(const std::vector<std::string>& argv, const std::filesystem::path& cwd, Pipe& in, Pipe& out,
                            Pipe& err) {
    // Only async-signal-safe calls from here on: the parent may have threads.
    if (dup2(in.fd[0], 0) < 0 || dup2(out.fd[1], 1) < 0 || dup2(err.fd[1], 2) < 0) _exit(127);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Feeds stdin and drains stdout and stderr together, so a child that writes a
// lot before reading (or the other way round) cannot block on a full pipe.
void pump(int inFd, int outFd, int errFd, const std::string& stdinText, RunResult& result) {
    size_t written = 0;
    // Non-blocking, so a large write cannot stall while the child waits for us
    // to drain its output.
    if (inFd >= 0) fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);
    if (stdinText.empty()) {
        close(inFd);
        inFd = -1;
    }
    char buffer[4096];
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            check(false, "poll");
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            int fd = fds[i].fd;
            if (fd == inFd) {
                ssize_t w = write(fd, stdinText.data() + written, stdinText.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                bool retry = w < 0 && (errno == EAGAIN || errno == EINTR);
                if ((w < 0 && !retry) || written == stdinText.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            ssize_t r = read(fd, buffer, sizeof buffer);
            if (r > 0) {
                (fd == outFd ? result.out : result.err).append(buffer, static_cast<size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                close(fd);
                (fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    if (inFd >= 0) close(inFd);
}

// The ELF machine field of an executable; 0 for anything else.
unsigned elfMachine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[20] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || std::memcmp(h,
                                                                      "\x7f"
                                                                      "ELF",
                                                                      4) != 0)
        return 0;
    return h[5] == 2 ? (h[18] << 8) | h[19] : h[18] | (h[19] << 8);  // big- or little-endian file
}

// A name without a slash is looked up in PATH, as execvp does; empty if
// it is not there.
std::string resolved(const std::string& word) {
    if (word.find('/') != std::string::npos) return word;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + word;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

}  // namespace

std::vector<std::string> emulatorPrefix() {
    std::istringstream words(QR_EMULATOR);
    std::vector<std::string> prefix;
    for (std::string w; words >> w;) prefix.push_back(w);
    return prefix;
}

std::vector<std::string> emulated(std::vector<std::string> argv) {
    const std::vector<std::string> prefix = emulatorPrefix();
    if (prefix.empty()) return argv;
    // The emulator shows this test its own executable as /proc/self/exe.
    static const unsigned self = elfMachine("/proc/self/exe");
    for (auto word = argv.begin(); word != argv.end(); ++word) {
        if (*word == prefix[0]) break;  // already behind the emulator
        if (elfMachine(resolved(*word)) == self) {
            argv.insert(word, prefix.begin(), prefix.end());
            break;
        }
    }
    return argv;
}

std::filesystem::path startablePath(const std::filesystem::path& program, const std::filesystem::path& dir) {
    const std::vector<std::string> command = emulated({program.string()});
    if (command.size() == 1) return program;
    std::filesystem::path script = dir / program.filename();
    std::ofstream out(script);
    out << "#!/bin/sh\nexec";
    for (const auto& word : command) out << " '" << word << "'";
    out << " \"$@\"\n";
    out.close();
    check(static_cast<bool>(out), "writing a start script");
    std::filesystem::permissions(script, std::filesystem::perms(0755));
    return script;
}

RunResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                     const std::string& stdinText) {
    if (argv.empty()) throw std::invalid_argument("runProgram: empty argv");
    const std::vector<std::string> command = emulated(argv);
    Pipe in, out, err;
    // A child that exits before reading all of stdin must not kill us.
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) execChild(command, cwd, in, out, err);

    in.closeEnd(0);
    out.closeEnd(1);
    err.closeEnd(1);
    RunResult result;
    int inFd = in.fd[1], outFd = out.fd[0], errFd = err.fd[0];
    in.fd[1] = out.fd[0] = err.fd[0] = -1;  // pump closes them
    pump(inFd, outFd, errFd, stdinText, result);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) check(errno == EINTR, "waitpid");
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace testsupport
