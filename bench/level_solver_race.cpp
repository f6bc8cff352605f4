// The level solver beside the one it replaced, on the random levels of
// bench/levels and on the shipped ones: each level solved by each solver in
// a child process of its own, one core each, so that the time is the
// child's CPU time (user and system, as wait4 reports it: other programs on
// the machine do not count) and the peak memory its ru_maxrss. The old solver gets a cap
// of CPU time; a level it does not finish within it counts as not finished.
//
//   level_solver_race [--jobs N] [--cap SECONDS] [--count N] [--csv FILE]
//
// Prints a line for every level where the verdicts or the lengths differ,
// then the table of both solvers: levels decided, time at the median, the
// 90th and 99th percentile and the worst, peak memory, and the ratios.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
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
    char verdict = 'N';  // S solvable, U unsolvable, N not finished
    long moves = -1;
    double seconds = 0;  // CPU time
    long maxRssKiB = 0;
    size_t ownBytes = 0;  // the new search's own tables at their peak
};

// Runs in the child: solves and writes one line to `fd`.
[[noreturn]] void solveInChild(const game::Board& board, Which which, int fd) {
    const auto begin = std::chrono::steady_clock::now();
    Result r;
    if (which == Which::Old) {
        const auto s = solver_1_0::solve(board);
        r.verdict = s ? 'S' : 'U';
        r.moves = s ? static_cast<long>(s->moves.size()) : -1;
    } else {
        level::Search search(board);
        while (!search.finished() && !search.outOfMemory()) search.run(level::Slice{});
        r.verdict = search.verdict() == level::Verdict::Unsolvable ? 'U' : (search.shortest() ? 'S' : 'N');
        r.moves = search.shortest() ? static_cast<long>(search.shortest()->moves.size()) : -1;
        r.ownBytes = search.peakMemory();
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%c %ld %.9f %zu\n", r.verdict, r.moves, r.seconds, r.ownBytes);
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
std::vector<std::map<Which, Result>> race(const std::vector<game::Board>& boards, int jobs, int capSeconds) {
    std::vector<std::map<Which, Result>> results(boards.size());
    std::vector<std::pair<size_t, Which>> todo;
    for (size_t i = 0; i < boards.size(); ++i) {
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
                if (which == Which::Old) {
                    const rlimit cpu{static_cast<rlim_t>(capSeconds), static_cast<rlim_t>(capSeconds)};
                    setrlimit(RLIMIT_CPU, &cpu);
                }
                solveInChild(boards[level], which, fds[1]);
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
            std::sscanf(line, "%c %ld %lf %zu", &r.verdict, &r.moves, &r.seconds, &r.ownBytes);
        r.maxRssKiB = usage.ru_maxrss;
        r.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

std::string ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0.01 ? "%.2f ms" : "%.0f ms", seconds * 1000);
    return text;
}

// Compares the two and prints the table; the number of disagreements.
int report(const std::string& title, const std::vector<std::map<Which, Result>>& results, int capSeconds) {
    int disagree = 0;
    std::map<Which, std::vector<double>> times;
    std::map<Which, long> worstRss, decided, solvable, within1s;
    size_t worstOwn = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        const Result& o = results[i].at(Which::Old);
        const Result& n = results[i].at(Which::New);
        if (o.verdict != 'N' && (o.verdict != n.verdict || o.moves != n.moves)) {
            ++disagree;
            std::printf("%s %zu: old %c %ld moves, new %c %ld moves\n", title.c_str(), i, o.verdict, o.moves, n.verdict,
                        n.moves);
        }
        for (Which w : {Which::Old, Which::New}) {
            const Result& r = results[i].at(w);
            times[w].push_back(r.verdict == 'N' ? std::max<double>(r.seconds, capSeconds) : r.seconds);
            worstRss[w] = std::max(worstRss[w], r.maxRssKiB);
            decided[w] += r.verdict != 'N';
            solvable[w] += r.verdict == 'S';
            within1s[w] += r.verdict != 'N' && r.seconds <= 1.0;
        }
        worstOwn = std::max(worstOwn, n.ownBytes);
    }
    std::printf("\n%s: %zu levels, %d disagreements where the old solver finished (cap %d s CPU)\n\n", title.c_str(),
                results.size(), disagree, capSeconds);
    std::printf("| solver | decided | solvable | within 1 s | median | 90th | 99th | worst | peak memory |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (Which w : {Which::Old, Which::New}) {
        const auto& t = times[w];
        std::printf("| %s | %ld | %ld | %ld | %s | %s | %s | %s | %.1f MiB |\n", w == Which::Old ? "1.0" : "new",
                    decided[w], solvable[w], within1s[w], ms(percentile(t, 50)).c_str(), ms(percentile(t, 90)).c_str(),
                    ms(percentile(t, 99)).c_str(), ms(percentile(t, 100)).c_str(),
                    static_cast<double>(worstRss[w]) / 1024.0);
    }
    double total[2] = {0, 0};
    for (Which w : {Which::Old, Which::New})
        for (double s : times[w]) total[w == Which::New] += s;
    std::printf(
        "\nold / new: median %.1f, 90th %.1f, 99th %.1f, worst %.1f; all together %s / %s; the new "
        "search's own tables at most %.1f MiB\n",
        percentile(times[Which::Old], 50) / percentile(times[Which::New], 50),
        percentile(times[Which::Old], 90) / percentile(times[Which::New], 90),
        percentile(times[Which::Old], 99) / percentile(times[Which::New], 99),
        percentile(times[Which::Old], 100) / percentile(times[Which::New], 100), ms(total[0]).c_str(),
        ms(total[1]).c_str(), static_cast<double>(worstOwn) / (1024.0 * 1024.0));
    return disagree;
}

void writeCsv(const std::string& set, const std::vector<std::map<Which, Result>>& results, std::ofstream& out) {
    for (size_t i = 0; i < results.size(); ++i)
        for (Which w : {Which::Old, Which::New}) {
            const Result& r = results[i].at(w);
            out << set << ',' << i << ',' << (w == Which::Old ? "1.0" : "new") << ',' << r.verdict << ',' << r.moves
                << ',' << r.seconds << ',' << r.maxRssKiB << ',' << r.ownBytes << '\n';
        }
}

}  // namespace

int main(int argc, char** argv) {
    int jobs = 4, cap = 30, count = benchlevels::kSetSize;
    std::string csv;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--jobs") jobs = std::atoi(argv[i + 1]);
        if (opt == "--cap") cap = std::atoi(argv[i + 1]);
        if (opt == "--count") count = std::atoi(argv[i + 1]);
        if (opt == "--csv") csv = argv[i + 1];
    }
    std::vector<game::Board> shipped;
    for (int n = 1; n <= 22; ++n) shipped.push_back(level::readLevelFile(QR_DATA_DIR, "l" + std::to_string(n)));
    const auto random = benchlevels::randomLevels(count, benchlevels::kSetSeed);
    const auto live = benchlevels::randomLevels(count, benchlevels::kLiveSetSeed, benchlevels::randomLevelLiveBoxes);
    const auto shippedResults = race(shipped, jobs, cap);
    const auto randomResults = race(random, jobs, cap);
    const auto liveResults = race(live, jobs, cap);
    int disagree = report("shipped levels", shippedResults, cap);
    disagree += report("random levels", randomResults, cap);
    disagree += report("random levels, every box able to reach a target alone", liveResults, cap);
    if (!csv.empty()) {
        std::ofstream out(csv);
        out << "set,level,solver,verdict,moves,seconds,maxrss_kib,own_bytes\n";
        writeCsv("shipped", shippedResults, out);
        writeCsv("random", randomResults, out);
        writeCsv("live", liveResults, out);
    }
    return disagree == 0 ? 0 : 1;
}
