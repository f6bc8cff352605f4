// The level solver beside the one it replaced, on the random levels of
// bench/levels and on the shipped ones: each level solved by each solver in
// a child process of its own, one core each: the time is the child's CPU
// time (other programs on the machine do not count), the peak memory its
// ru_maxrss. The old solver gets a cap
// of CPU time; a level it does not finish within it counts as not finished.
//
//   level_solver_race [--jobs N] [--cap SECONDS] [--count N] [--set shipped|random|live] [--csv FILE]
//   level_solver_race --from FILE [--cap SECONDS]   (the table of a CSV written before)
//
// Prints a line for every level where the verdicts or the lengths differ,
// then the table of both solvers: levels finished, time at the median, the
// 90th and 99th percentile and the worst, peak memory, and the ratios. The
// new search is timed twice: to its verdict (what an editor asks for, run
// in slices) and to its shortest solution.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/levels/random_levels.h"
#include "bench/solver_1_0/solver_1_0.h"
#include "tools/level/level_file.h"
#include "tools/level/search.h"

namespace {

enum class Which { Old, New };

struct Result {
    char verdict = 'N';        // S solvable, U unsolvable, N undecided (stopped, or killed at the cap)
    long moves = -1;           // the shortest solution's, when found
    double decideSeconds = 0;  // CPU time until the verdict
    double seconds = 0;        // CPU time of the whole run
    long maxRssKiB = 0;
    size_t ownBytes = 0;  // the new search's own tables at their peak
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);  // the process clock reads 0 under RLIMIT_CPU
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs in the child: solves and writes one line to `fd`.
[[noreturn]] void solveInChild(const game::Board& board, Which which, int fd) {
    const double begin = cpuSeconds();
    Result r;
    if (which == Which::Old) {
        const auto s = solver_1_0::solve(board);
        r.verdict = s ? 'S' : 'U';
        r.moves = s ? static_cast<long>(s->moves.size()) : -1;
        r.decideSeconds = cpuSeconds() - begin;
    } else {
        // The verdict as an editor asks for it, in slices, then the rest.
        level::Search search(board);
        while (search.verdict() == level::Verdict::Undecided && !search.finished() && !search.outOfMemory())
            search.run(level::Slice::states(256));
        r.decideSeconds = cpuSeconds() - begin;
        while (!search.finished() && !search.outOfMemory()) search.run(level::Slice{});
        r.verdict = search.verdict() == level::Verdict::Unsolvable ? 'U'
                    : search.verdict() == level::Verdict::Solvable ? 'S'
                                                                   : 'N';
        r.moves = search.shortest() ? static_cast<long>(search.shortest()->moves.size()) : -1;
        r.ownBytes = search.peakMemory();
    }
    r.seconds = cpuSeconds() - begin;
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%c %ld %.9f %.9f %zu\n", r.verdict, r.moves, r.decideSeconds,
                                r.seconds, r.ownBytes);
    if (write(fd, line, static_cast<size_t>(n)) != n) _exit(2);
    _exit(0);
}

struct Job {
    size_t level;
    Which which;
    pid_t pid;
    int fd;
};

// Every (level, solver) pair, `jobs` children at a time.
// The program itself, started afresh for each child so that neither its
// time nor its memory carries anything of the parent's.
std::string self;

std::vector<game::Board> levelSet(const std::string& name, int count) {
    if (name == "shipped") {
        std::vector<game::Board> shipped;
        for (int n = 1; n <= 22; ++n) shipped.push_back(level::readLevelFile(QR_DATA_DIR, "l" + std::to_string(n)));
        return shipped;
    }
    if (name == "live")
        return benchlevels::randomLevels(count, benchlevels::kLiveSetSeed, benchlevels::randomLevelLiveBoxes);
    return benchlevels::randomLevels(count, benchlevels::kSetSeed);
}

std::vector<std::map<Which, Result>> race(const std::string& set, int count, int jobs, int capSeconds) {
    const size_t levels = levelSet(set, count).size();
    std::vector<std::map<Which, Result>> results(levels);
    std::vector<std::pair<size_t, Which>> todo;
    for (size_t i = 0; i < levels; ++i) {
        todo.emplace_back(i, Which::New);
        todo.emplace_back(i, Which::Old);
    }
    std::reverse(todo.begin(), todo.end());
    std::vector<Job> running;
    while (!todo.empty() || !running.empty()) {
        while (!todo.empty() && static_cast<int>(running.size()) < jobs) {
            const auto [level, which] = todo.back();
            todo.pop_back();
            int fds[2];
            if (pipe(fds) != 0) std::exit(2);
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                dup2(fds[1], STDOUT_FILENO);
                if (which == Which::Old) {
                    const rlimit cpu{static_cast<rlim_t>(capSeconds), static_cast<rlim_t>(capSeconds)};
                    setrlimit(RLIMIT_CPU, &cpu);
                }
                const std::string index = std::to_string(level), n = std::to_string(count);
                const char* const args[] = {self.c_str(), "--child",     set.c_str(),
                                            n.c_str(),    index.c_str(), which == Which::Old ? "old" : "new",
                                            nullptr};
                execv(self.c_str(), const_cast<char* const*>(args));
                _exit(3);
            }
            close(fds[1]);
            running.push_back({level, which, pid, fds[0]});
        }
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(-1, &status, 0, &usage);
        if (done < 0) break;
        const auto job = std::find_if(running.begin(), running.end(), [done](const Job& j) { return j.pid == done; });
        if (job == running.end()) continue;
        Result r;
        char line[128] = {};
        const ssize_t got = read(job->fd, line, sizeof line - 1);
        close(job->fd);
        if (got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            std::sscanf(line, "%c %ld %lf %lf %zu", &r.verdict, &r.moves, &r.decideSeconds, &r.seconds, &r.ownBytes);
        r.maxRssKiB = usage.ru_maxrss;
        if (got <= 0) {  // killed at the cap: its CPU time as the system counted it
            r.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            r.decideSeconds = r.seconds;
        }
        results[job->level][job->which] = r;
        running.erase(job);
    }
    return results;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<size_t>(std::lround(p / 100.0 * static_cast<double>(v.size() - 1)));
    return v[std::min(at, v.size() - 1)];
}

constexpr double kNotFinished = std::numeric_limits<double>::infinity();

std::string ms(double seconds) {
    if (seconds == kNotFinished) return "not finished";
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0.01 ? "%.2f ms" : "%.0f ms", seconds * 1000);
    return text;
}

// One row of the table: how many levels, and the times at the percentiles.
struct Row {
    explicit Row(const char* n) : name(n) {}
    const char* name;
    long done = 0, within1s = 0;
    std::vector<double> times;  // kNotFinished for a level not finished
    long maxRssKiB = 0;
    void add(bool finished, double seconds) {
        done += finished;
        within1s += finished && seconds <= 1.0;
        times.push_back(finished ? seconds : kNotFinished);
    }
};

// Compares the two and prints the table; the number of disagreements.
int report(const std::string& title, const std::vector<std::map<Which, Result>>& results, int capSeconds) {
    int disagree = 0;
    long solvable = 0, unsolvable = 0;
    Row old("1.0 (verdict and shortest)"), verdict("new, verdict"), shortest("new, shortest solution");
    size_t worstOwn = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        const Result& o = results[i].at(Which::Old);
        const Result& n = results[i].at(Which::New);
        const bool lengthsDiffer = o.verdict == 'S' && n.moves >= 0 && n.moves != o.moves;
        if (o.verdict != 'N' && (o.verdict != n.verdict || lengthsDiffer)) {
            ++disagree;
            std::printf("%s %zu: old %c %ld moves, new %c %ld moves\n", title.c_str(), i, o.verdict, o.moves, n.verdict,
                        n.moves);
        }
        solvable += n.verdict == 'S';
        unsolvable += n.verdict == 'U';
        old.add(o.verdict != 'N', o.seconds);
        verdict.add(n.verdict != 'N', n.decideSeconds);
        shortest.add(n.verdict == 'U' || n.moves >= 0, n.seconds);
        old.maxRssKiB = std::max(old.maxRssKiB, o.maxRssKiB);
        shortest.maxRssKiB = std::max(shortest.maxRssKiB, n.maxRssKiB);
        worstOwn = std::max(worstOwn, n.ownBytes);
    }
    std::printf(
        "\n%s: %zu levels (new: %ld solvable, %ld unsolvable), %d disagreements where the old solver "
        "finished (cap %d s CPU)\n\n",
        title.c_str(), results.size(), solvable, unsolvable, disagree, capSeconds);
    std::printf("| solver | finished | within 1 s | median | 90th | 99th | worst | peak memory |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const Row* row : {&old, &verdict, &shortest}) {
        const auto& t = row->times;
        std::printf("| %s | %ld | %ld | %s | %s | %s | %s |", row->name, row->done, row->within1s,
                    ms(percentile(t, 50)).c_str(), ms(percentile(t, 90)).c_str(), ms(percentile(t, 99)).c_str(),
                    ms(percentile(t, 100)).c_str());
        if (row == &verdict)
            std::printf(" |\n");
        else
            std::printf(" %.1f MiB |\n", static_cast<double>(row->maxRssKiB) / 1024.0);
    }
    // Levels finished by both, summed.
    double total[3] = {0, 0, 0};
    for (size_t i = 0; i < old.times.size(); ++i) {
        if (old.times[i] == kNotFinished || shortest.times[i] == kNotFinished) continue;
        total[0] += old.times[i];
        total[1] += verdict.times[i];
        total[2] += shortest.times[i];
    }
    // A level the old solver did not finish took it more than the cap.
    auto ratio = [&](const Row& r, double p) {
        const double o = percentile(old.times, p), n = percentile(r.times, p);
        char text[32];
        if (n == kNotFinished) return std::string("n/a");
        if (o == kNotFinished)
            std::snprintf(text, sizeof text, "> %.1f", capSeconds / n);
        else
            std::snprintf(text, sizeof text, "%.1f", o / n);
        return std::string(text);
    };
    std::printf("\nold / new verdict: median %s, 90th %s, 99th %s, worst %s\n", ratio(verdict, 50).c_str(),
                ratio(verdict, 90).c_str(), ratio(verdict, 99).c_str(), ratio(verdict, 100).c_str());
    std::printf("old / new shortest: median %s, 90th %s, 99th %s, worst %s\n", ratio(shortest, 50).c_str(),
                ratio(shortest, 90).c_str(), ratio(shortest, 99).c_str(), ratio(shortest, 100).c_str());
    std::printf(
        "levels both finished, together: old %s, new verdicts %s, new shortest %s; the new search's own tables at "
        "most %.1f MiB\n",
        ms(total[0]).c_str(), ms(total[1]).c_str(), ms(total[2]).c_str(),
        static_cast<double>(worstOwn) / (1024.0 * 1024.0));
    return disagree;
}

void writeCsv(const std::string& set, const std::vector<std::map<Which, Result>>& results, std::ofstream& out) {
    for (size_t i = 0; i < results.size(); ++i)
        for (Which w : {Which::Old, Which::New}) {
            const Result& r = results[i].at(w);
            out << set << ',' << i << ',' << (w == Which::Old ? "1.0" : "new") << ',' << r.verdict << ',' << r.moves
                << ',' << r.decideSeconds << ',' << r.seconds << ',' << r.maxRssKiB << ',' << r.ownBytes << '\n';
        }
}

}  // namespace

// The results of an earlier run, as writeCsv wrote them.
std::map<std::string, std::vector<std::map<Which, Result>>> readCsv(const std::string& path) {
    std::map<std::string, std::vector<std::map<Which, Result>>> sets;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the head
    while (std::getline(in, line)) {
        char set[16] = {}, solver[8] = {};
        size_t level = 0;
        Result r;
        if (std::sscanf(line.c_str(), "%15[^,],%zu,%7[^,],%c,%ld,%lf,%lf,%ld,%zu", set, &level, solver, &r.verdict,
                        &r.moves, &r.decideSeconds, &r.seconds, &r.maxRssKiB, &r.ownBytes) != 9)
            continue;
        auto& results = sets[set];
        if (results.size() <= level) results.resize(level + 1);
        results[level][std::string(solver) == "1.0" ? Which::Old : Which::New] = r;
    }
    return sets;
}

int main(int argc, char** argv) {
    self = "/proc/self/exe";
    if (argc == 6 && std::string(argv[1]) == "--child") {
        const auto boards = levelSet(argv[2], std::atoi(argv[3]));
        solveInChild(boards[static_cast<size_t>(std::atoi(argv[4]))],
                     std::string(argv[5]) == "old" ? Which::Old : Which::New, STDOUT_FILENO);
    }
    int jobs = 4, cap = 30, count = benchlevels::kSetSize;
    std::string csv, from, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--jobs") jobs = std::atoi(argv[i + 1]);
        if (opt == "--cap") cap = std::atoi(argv[i + 1]);
        if (opt == "--count") count = std::atoi(argv[i + 1]);
        if (opt == "--csv") csv = argv[i + 1];
        if (opt == "--from") from = argv[i + 1];
        if (opt == "--set") only = argv[i + 1];
    }
    std::map<std::string, std::vector<std::map<Which, Result>>> sets;
    if (from.empty()) {
        for (const char* set : {"shipped", "random", "live"})
            if (only.empty() || only == set) sets[set] = race(set, count, jobs, cap);
    } else {
        sets = readCsv(from);
    }
    const auto& shippedResults = sets["shipped"];
    const auto& randomResults = sets["random"];
    const auto& liveResults = sets["live"];
    int disagree = 0;
    if (!shippedResults.empty()) disagree += report("shipped levels", shippedResults, cap);
    if (!randomResults.empty()) disagree += report("random levels", randomResults, cap);
    if (!liveResults.empty())
        disagree += report("random levels, every box able to reach a target alone", liveResults, cap);
    if (!csv.empty()) {
        std::ofstream out(csv);
        out << "set,level,solver,verdict,moves,decide_seconds,seconds,maxrss_kib,own_bytes\n";
        writeCsv("shipped", shippedResults, out);
        writeCsv("random", randomResults, out);
        writeCsv("live", liveResults, out);
    }
    return disagree == 0 ? 0 : 1;
}
