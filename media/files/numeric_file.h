#pragma once
// Numeric text files: open by name under a small file number, read numbers
// one at a time, close. Every picture, level and setting is read this way.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>

namespace media {

using FileNumber = int;

struct OpenFile;

class NumericFiles {
public:
    // Names are looked up in dir, without regard to case.
    explicit NumericFiles(std::filesystem::path dir = ".");
    ~NumericFiles();
    NumericFiles(const NumericFiles&) = delete;
    NumericFiles& operator=(const NumericFiles&) = delete;
    NumericFiles(NumericFiles&&) noexcept;
    NumericFiles& operator=(NumericFiles&&) noexcept;

    void openInput(std::string_view name, FileNumber number);
    long double inputNumber(FileNumber number);
    void closeFile(FileNumber number);

private:
    std::filesystem::path dir_;
    std::map<FileNumber, std::unique_ptr<OpenFile>> open_;
};

// Nearest integer, ties to even; error 6 outside -32768..32767.
int16_t toInteger16(long double value);
// Nearest single, ties to even; error 6 beyond the single range.
float toSingle(long double value);

}  // namespace media
