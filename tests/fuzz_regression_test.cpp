// The fuzz checks replayed over every committed corpus input: the seeds and
// each input a fuzz run ever found a fault with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fuzz/level_check.h"
#include "tests/fuzz/music_check.h"
#include "tests/fuzz/numeric_file_check.h"
#include "tests/fuzz/put_image_check.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Input {
    std::string target;
    std::string name;
    std::string bytes;
};

// Gathers the parameters when GoogleTest registers the suite, before any test body runs. A missing
// target directory makes the iterator throw, so it cannot pass unnoticed as an empty set.
std::vector<Input> corpus() {
    std::vector<Input> inputs;
    for (const char* target : {"fuzz_numeric_file", "fuzz_music", "fuzz_put_image", "fuzz_level"}) {
        const fs::path dir = fs::path(QR_FUZZ_CORPUS) / target;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
        // Directory iteration has no fixed order; sorting keeps the test order the same between
        // runs and machines.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            inputs.push_back({target, file.filename().string(), testsupport::readFileBytes(file)});
    }
    return inputs;
}

// Runs the check the target names; a broken property leaves as an exception. Only the level check
// yields a result of its own, the others give 0, and so does an unknown target, without running
// anything.
int replay(const Input& in) {
    const auto* data = reinterpret_cast<const uint8_t*>(in.bytes.data());
    if (in.target == "fuzz_numeric_file") fuzzcheck::checkNumericFile(data, in.bytes.size());
    if (in.target == "fuzz_music") fuzzcheck::checkMusic(data, in.bytes.size());
    if (in.target == "fuzz_put_image") fuzzcheck::checkPutImage(data, in.bytes.size());
    if (in.target == "fuzz_level") return fuzzcheck::checkLevel(data, in.bytes.size());
    return 0;
}

// The log names the input and its size; its bytes are in the corpus file.
void PrintTo(const Input& in, std::ostream* os) {
    *os << in.target << '/' << in.name << " (" << in.bytes.size() << " bytes)";
}

class Corpus : public testing::TestWithParam<Input> {};

TEST_P(Corpus, HoldsEveryProperty) {
    try {
        // The result is dropped here: a corpus input may end in any outcome the check accepts.
        replay(GetParam());
    } catch (const fuzzcheck::CheckFailed& e) {
        FAIL() << e.what();
    }
}

// Drops the five characters of "fuzz_" and replaces what GoogleTest does not take in a name:
// fuzz_level with a file a-b.bin becomes level_a_b_bin. File names within a target must stay
// distinct after this.
std::string inputName(const testing::TestParamInfo<Input>& info) {
    std::string name = info.param.target.substr(5) + "_" + info.param.name;
    // The cast matters because isalnum is undefined for negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Replay, Corpus, testing::ValuesIn(corpus()), inputName);

// The level seeds reach the outcomes the check is there to watch.
TEST(LevelSeeds, EndAsTheirLevelsSay) {
    const struct {
        const char* name;
        int error;
    } cases[] = {{"corridor", 0}, {"room", 0}, {"open_edge", 9}};
    for (const auto& c : cases) {
        const fs::path file = fs::path(QR_FUZZ_CORPUS) / "fuzz_level" / c.name;
        const Input in{"fuzz_level", c.name, testsupport::readFileBytes(file)};
        // Stops on an empty seed file, which would otherwise be replayed as an input of no bytes.
        ASSERT_FALSE(in.bytes.empty()) << file;
        EXPECT_EQ(replay(in), c.error) << c.name;
    }
}

}  // namespace
