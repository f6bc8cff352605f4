// Reading numeric text files: one full-screen picture against a strtod loop
// over the same bytes in memory, and the ten pictures of a start-up.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "media/files/numeric_file.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    const char* name;
    int numbers;
};

// Six tiles, three screens and the status bar: 61,510 numbers in all.
constexpr Picture kPictures[] = {
    {"mauer", 501}, {"boden", 501},  {"kiste", 501},  {"weser", 501},    {"abstp", 501},
    {"item", 501},  {"logx", 17501}, {"menu", 17501}, {"winner", 17501}, {"bar", 6001},
};
constexpr int kTiles = 6;

bool allPresent(const fs::path& dir) {
    for (const auto& p : kPictures)
        if (!fs::is_regular_file(dir / p.name)) return false;
    return true;
}

// Picture-like content: mostly zero bytes with runs of drawn ones, packed two
// to a 16-bit integer, one number per CR LF line.
std::string pictureText(int numbers, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> pick(0, 9);
    std::string text = "320\r\n200\r\n";
    for (int i = 2; i < numbers; ++i) {
        int kind = pick(rng);
        int v = kind < 6 ? 0 : kind < 8 ? -1 : any(rng);
        text += std::to_string(v) + "\r\n";
    }
    return text;
}

// The shipped pictures when the data directory has them, else generated ones
// of the same sizes in a temporary directory that goes away at exit.
struct PictureDir {
    fs::path path = QR_DATA_DIR;
    bool generated = false;

    PictureDir() {
        if (allPresent(path)) return;
        std::string pattern = (fs::temp_directory_path() / "qr-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        generated = true;
        unsigned seed = 1;
        for (const auto& p : kPictures)
            std::ofstream(path / p.name, std::ios::binary) << pictureText(p.numbers, seed++);
    }
    ~PictureDir() {
        std::error_code ignored;
        if (generated) fs::remove_all(path, ignored);
    }
    // One object removes the directory it made.
    PictureDir(const PictureDir&) = delete;
    PictureDir& operator=(const PictureDir&) = delete;
    PictureDir(PictureDir&&) = delete;
    PictureDir& operator=(PictureDir&&) = delete;
};

const fs::path& pictureDir() {
    static const PictureDir dir;
    return dir.path;
}

void readScreen(benchmark::State& state) {
    media::NumericFiles files(pictureDir());
    std::vector<int16_t> block(17501);
    for (auto _ : state) {
        files.openInput("logx", 1);
        for (auto& v : block) v = media::toInteger16(files.inputNumber(1));
        files.closeFile(1);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}
BENCHMARK(readScreen)->Name("inputNumber+toInteger16/logx");

void strtodScreen(benchmark::State& state) {
    std::ifstream in(pictureDir() / "logx", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> block(17501);
    for (auto _ : state) {
        const char* p = bytes.c_str();
        size_t n = 0;
        for (char* end; n < block.size(); p = end) {
            double v = std::strtod(p, &end);
            if (end == p) break;
            block[n++] = static_cast<int16_t>(v);
        }
        benchmark::DoNotOptimize(block.data());
        if (n != block.size()) state.SkipWithError("strtod stopped early");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}
BENCHMARK(strtodScreen)->Name("strtod in memory/logx");

// As start-up does it: the six tiles read in step, one number from each in
// turn, then the three screens and the bar.
void loadTenPictures(benchmark::State& state) {
    media::NumericFiles files(pictureDir());
    std::vector<std::vector<int16_t>> blocks;
    for (const auto& p : kPictures) blocks.emplace_back(static_cast<size_t>(p.numbers));
    for (auto _ : state) {
        for (int t = 0; t < kTiles; ++t) files.openInput(kPictures[t].name, t + 1);
        for (int i = 0; i < kPictures[0].numbers; ++i)
            for (int t = 0; t < kTiles; ++t) blocks[t][i] = media::toInteger16(files.inputNumber(t + 1));
        for (int t = 0; t < kTiles; ++t) files.closeFile(t + 1);
        for (size_t k = kTiles; k < std::size(kPictures); ++k) {
            files.openInput(kPictures[k].name, 1);
            for (auto& v : blocks[k]) v = media::toInteger16(files.inputNumber(1));
            files.closeFile(1);
        }
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * 61510);
}
BENCHMARK(loadTenPictures)->Name("load ten pictures")->Unit(benchmark::kMillisecond);

}  // namespace
