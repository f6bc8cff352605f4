// The verdict from the level tools' solver, which runs to its end once
// started: it works on a thread of its own, and every start counts a
// generation, so that a result for a board since changed is thrown away.
// A search given up runs on to its end unseen; the next board waits for it.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "editor/verdict_search.h"
#include "tools/level/solver.h"

namespace editor {

namespace {

// What the editor's thread and the worker share, under `mutex`. The worker
// holds it too, so it may outlive the search object (see the destructor).
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t generation = 0;
    std::optional<game::Board> pending;  // the board to search next
    Verdict verdict;                     // for `generation`
    bool busy = false;                   // the worker is in the solver
    bool stopping = false;
};

void work(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->stopping || shared->pending.has_value(); });
        if (shared->stopping) return;
        const game::Board board = *shared->pending;
        const uint64_t generation = shared->generation;
        shared->pending.reset();
        shared->busy = true;
        lock.unlock();
        const std::optional<level::Solution> solution = level::solve(board);
        lock.lock();
        shared->busy = false;
        if (generation != shared->generation) continue;  // the board has changed since
        if (solution) {
            shared->verdict = Verdict{Verdict::Kind::Solvable, solution->moves, solution->pushes};
        } else {
            shared->verdict = Verdict{Verdict::Kind::Unsolvable, {}, 0};
        }
        shared->changed.notify_all();
    }
}

class ThreadedVerdictSearch final : public VerdictSearch {
public:
    ThreadedVerdictSearch() : shared_(std::make_shared<Shared>()) {
        worker_ = std::thread([shared = shared_] { work(shared); });
    }

    // A search in the solver cannot be stopped: the program must not wait
    // for it to end, so the worker is let go and finishes on its own (or
    // with the process), holding the shared state itself.
    ~ThreadedVerdictSearch() override {
        bool busy = false;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stopping = true;
            busy = shared_->busy;
        }
        shared_->changed.notify_all();
        if (busy) {
            worker_.detach();
        } else {
            worker_.join();
        }
    }
    ThreadedVerdictSearch(const ThreadedVerdictSearch&) = delete;
    ThreadedVerdictSearch& operator=(const ThreadedVerdictSearch&) = delete;
    ThreadedVerdictSearch(ThreadedVerdictSearch&&) = delete;
    ThreadedVerdictSearch& operator=(ThreadedVerdictSearch&&) = delete;

    void start(const game::Board& board) override {
        {
            std::lock_guard lock(shared_->mutex);
            ++shared_->generation;
            shared_->pending = board;
            shared_->verdict = Verdict{};
        }
        shared_->changed.notify_all();
    }

    void step(std::chrono::microseconds budget) override {
        std::unique_lock lock(shared_->mutex);
        auto decided = [&] { return shared_->verdict.kind != Verdict::Kind::Thinking; };
        if (budget == kUntilDecided) {
            shared_->changed.wait(lock, decided);
        } else {
            shared_->changed.wait_for(lock, budget, decided);
        }
    }

    Verdict result() const override {
        std::lock_guard lock(shared_->mutex);
        return shared_->verdict;
    }

    void cancel() override {
        std::lock_guard lock(shared_->mutex);
        ++shared_->generation;
        shared_->pending.reset();
        shared_->verdict = Verdict{Verdict::Kind::Undecided, {}, 0};
    }

private:
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<VerdictSearch> makeVerdictSearch() { return std::make_unique<ThreadedVerdictSearch>(); }

}  // namespace editor
