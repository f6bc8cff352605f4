// The verdict from the level tools' search, run in slices on the editor's
// own thread: every pass of the editor's loop gives it a few milliseconds
// between two frames, so keys and drawing never wait for it, and an edit
// simply drops the search for the board before it. The search's tables are
// bounded; a board that needs more is undecided.

#include <optional>

#include "editor/verdict_search.h"
#include "tools/level/search.h"

namespace editor {

namespace {

class SlicedVerdictSearch final : public VerdictSearch {
public:
    void start(const game::Board& board) override { search_.emplace(board); }

    void step(std::chrono::microseconds budget) override {
        if (!search_ || decided()) return;
        if (budget == kUntilDecided) {
            search_->run(level::Slice{});
        } else {
            search_->run(level::Slice::lasting(budget));
        }
    }

    Verdict result() const override {
        if (!search_) return Verdict{Verdict::Kind::Undecided, {}, 0};
        if (search_->verdict() == level::Verdict::Unsolvable) return Verdict{Verdict::Kind::Unsolvable, {}, 0};
        if (const level::Solution* shortest = search_->shortest()) {
            return Verdict{Verdict::Kind::Solvable, shortest->moves, shortest->pushes};
        }
        if (search_->outOfMemory()) return Verdict{Verdict::Kind::Undecided, {}, 0};
        return Verdict{};
    }

    void cancel() override { search_.reset(); }

private:
    // Unsolvable, a shortest solution found, or stopped at its memory limit.
    bool decided() const { return result().kind != Verdict::Kind::Thinking; }

    std::optional<level::Search> search_;
};

}  // namespace

std::unique_ptr<VerdictSearch> makeVerdictSearch() { return std::make_unique<SlicedVerdictSearch>(); }

}  // namespace editor
