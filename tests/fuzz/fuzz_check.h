#pragma once
// What every fuzz check shares: a violated property is thrown as CheckFailed,
// which the fuzz target turns into a crash (a finding) and the regression
// test into a test failure.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace fuzzcheck {

struct CheckFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void require(bool condition, const char* what) {
    if (!condition) throw CheckFailed(what);
}
// The message is built only when the check fails: checks run on every tick
// and every cell, where building texts would cost more than the check.
template <typename Message>
requires std::is_invocable_r_v<std::string, Message>
inline void require(bool condition, Message&& what) {
    if (!condition) throw CheckFailed(what());
}

// Reads the fuzzer's input: a bounded sequence of choices from raw bytes.
// Past the end every read gives 0, so any input is a valid one.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    size_t left() const { return at_ < size_ ? size_ - at_ : 0; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
        return v;
    }
    // A value in 0..n-1.
    unsigned below(unsigned n) { return n == 0 ? 0 : byte() % n; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Where scratch files go: a memory file system where there is one, since a
// check rewrites its files on every run and a rewrite on a disk file system
// costs more than the rest of the run; the reads are the same system calls.
inline std::filesystem::path scratchParent() {
    const char* shm = "/dev/shm";
    if (std::filesystem::is_directory(shm) && access(shm, W_OK | X_OK) == 0) return shm;
    return std::filesystem::temp_directory_path();
}

// A directory of a check's own for the files it writes, made on first use
// and removed with everything in it when the process ends.
class ScratchDir {
public:
    explicit ScratchDir(const char* prefix) {
        std::string pattern = (scratchParent() / (std::string(prefix) + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ScratchDir(ScratchDir&&) = delete;
    ScratchDir& operator=(ScratchDir&&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Every file of a corpus directory, for replaying findings in the tests.
inline std::vector<std::string> corpusInputs(const std::filesystem::path& dir) {
    std::vector<std::string> inputs;
    if (!std::filesystem::is_directory(dir)) return inputs;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

}  // namespace fuzzcheck

// The libFuzzer entry point for a check: a violated property, or any
// exception the check does not expect, is a crash and so a finding.
#define FUZZCHECK_TARGET(check)                                               \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        try {                                                                 \
            check(data, size);                                                \
        } catch (const fuzzcheck::CheckFailed& e) {                           \
            std::fprintf(stderr, "check failed: %s\n", e.what());             \
            std::abort();                                                     \
        }                                                                     \
        return 0;                                                             \
    }
