// The verdict from the level tools' solver, which runs to its end once
// started and keeps every state it has seen. So it runs in a child process
// of its own, which is killed when its board has changed and which may take
// no more than a bounded amount of memory: a board too hard for that is
// undecided. A worker thread starts the children and waits for them, so the
// editor never does; every start counts a generation, and a result for a
// board since changed is thrown away.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "editor/verdict_search.h"
#include "tools/level/solver.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QR_SANITIZED_SEARCH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QR_SANITIZED_SEARCH 1
#endif
#endif

namespace editor {

namespace {

// How often a waiting worker looks whether its board is still wanted.
constexpr int kLookMilliseconds = 10;

std::string encode(const Verdict& v) {
    switch (v.kind) {
        case Verdict::Kind::Solvable: return "S " + std::to_string(v.pushes) + " " + v.solution + "\n";
        case Verdict::Kind::Unsolvable: return "U\n";
        default: return "X\n";
    }
}

Verdict decode(const std::string& text) {
    std::istringstream in(text);
    std::string kind;
    in >> kind;
    if (kind == "U") return Verdict{Verdict::Kind::Unsolvable, {}, 0};
    Verdict v{Verdict::Kind::Undecided, {}, 0};
    if (kind == "S" && in >> v.pushes) {
        std::getline(in >> std::ws, v.solution);
        v.kind = Verdict::Kind::Solvable;
    }
    return v;
}

Verdict solveHere(const game::Board& board) {
    try {
        const std::optional<level::Solution> solution = level::solve(board);
        if (!solution) return Verdict{Verdict::Kind::Unsolvable, {}, 0};
        return Verdict{Verdict::Kind::Solvable, solution->moves, solution->pushes};
    } catch (const std::bad_alloc&) {
        return Verdict{Verdict::Kind::Undecided, {}, 0};
    }
}

[[noreturn]] void searchInChild(const game::Board& board, int out) {
    // The search takes what the editor leaves: woken by a key, the editor
    // must not wait for the search's time slice to end.
    const sched_param idle{};
    sched_setscheduler(0, SCHED_IDLE, &idle);
#ifndef QR_SANITIZED_SEARCH
    // The most address space a search may take: far more than any level like
    // the shipped ones needs (a few MiB), little enough for a machine to
    // spare. The sanitizers reserve far more than this up front, so their
    // builds search unbounded.
    constexpr rlim_t kSearchBytes = rlim_t{2} << 30;
    const rlimit limit{kSearchBytes, kSearchBytes};
    setrlimit(RLIMIT_AS, &limit);
#endif
    const std::string text = encode(solveHere(board));
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(out, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    _exit(0);
}

// The verdict on board from a child process, or nothing once `wanted`
// says the board is no longer wanted (the child is killed then).
std::optional<Verdict> search(const game::Board& board, const std::function<bool()>& wanted) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return solveHere(board);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return solveHere(board);
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Should the editor die without killing it, the search goes too.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) _exit(0);
        searchInChild(board, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    std::string text;
    bool givenUp = false;
    for (;;) {
        pollfd ready{pipeEnds[0], POLLIN, 0};
        const int r = ::poll(&ready, 1, kLookMilliseconds);
        if (r < 0 && errno != EINTR) break;
        if (r > 0) {
            char buffer[4096];
            const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (!wanted()) {
            ::kill(child, SIGKILL);
            givenUp = true;
            break;
        }
    }
    ::close(pipeEnds[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (givenUp) return std::nullopt;
    // A child that died without a word (killed from outside, out of memory
    // before its first line) leaves the board undecided.
    return decode(text);
}

// What the editor's thread and the worker share, under `mutex`.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t generation = 0;
    std::optional<game::Board> pending;  // the board to search next
    Verdict verdict;                     // for `generation`
    bool stopping = false;
};

void work(Shared& shared) {
    std::unique_lock lock(shared.mutex);
    for (;;) {
        shared.changed.wait(lock, [&] { return shared.stopping || shared.pending.has_value(); });
        if (shared.stopping) return;
        const game::Board board = *shared.pending;
        const uint64_t generation = shared.generation;
        shared.pending.reset();
        lock.unlock();
        const auto wanted = [&shared, generation] {
            std::lock_guard look(shared.mutex);
            return !shared.stopping && shared.generation == generation;
        };
        const std::optional<Verdict> verdict = search(board, wanted);
        lock.lock();
        if (!verdict || generation != shared.generation) continue;  // the board has changed since
        shared.verdict = *verdict;
        shared.changed.notify_all();
    }
}

class ThreadedVerdictSearch final : public VerdictSearch {
public:
    ThreadedVerdictSearch() : worker_([this] { work(shared_); }) {}

    // A search still running is killed within a look of the worker's.
    ~ThreadedVerdictSearch() override {
        {
            std::lock_guard lock(shared_.mutex);
            shared_.stopping = true;
        }
        shared_.changed.notify_all();
        worker_.join();
    }
    ThreadedVerdictSearch(const ThreadedVerdictSearch&) = delete;
    ThreadedVerdictSearch& operator=(const ThreadedVerdictSearch&) = delete;
    ThreadedVerdictSearch(ThreadedVerdictSearch&&) = delete;
    ThreadedVerdictSearch& operator=(ThreadedVerdictSearch&&) = delete;

    void start(const game::Board& board) override {
        {
            std::lock_guard lock(shared_.mutex);
            ++shared_.generation;
            shared_.pending = board;
            shared_.verdict = Verdict{};
        }
        shared_.changed.notify_all();
    }

    void step(std::chrono::microseconds budget) override {
        std::unique_lock lock(shared_.mutex);
        auto decided = [&] { return shared_.verdict.kind != Verdict::Kind::Thinking; };
        if (budget == kUntilDecided) {
            shared_.changed.wait(lock, decided);
        } else {
            shared_.changed.wait_for(lock, budget, decided);
        }
    }

    Verdict result() const override {
        std::lock_guard lock(shared_.mutex);
        return shared_.verdict;
    }

    void cancel() override {
        std::lock_guard lock(shared_.mutex);
        ++shared_.generation;
        shared_.pending.reset();
        shared_.verdict = Verdict{Verdict::Kind::Undecided, {}, 0};
    }

private:
    mutable Shared shared_;
    std::thread worker_;  // last: it starts on the members above
};

}  // namespace

std::unique_ptr<VerdictSearch> makeVerdictSearch() { return std::make_unique<ThreadedVerdictSearch>(); }

}  // namespace editor
