#pragma once
// Numeric text files: open by name under a small file number, read numbers
// one at a time, close. Every picture, level and setting is read this way.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "media/files/extended.h"
#include "media/service_error.h"

namespace media {

class Host;

using FileNumber = int;

struct OpenFile;

// Which file the last failed open or read concerned, and why, in words.
struct FileFailure {
    int number;          // the error number raised
    bool opening;        // false: reading
    std::string name;    // as the caller asked for it
    std::string reason;  // the system's message, or a sentence
};

class NumericFiles {
public:
    // Names are looked up in dir, without regard to case. A read from a file
    // that is no regular file first waits on the host, if one is given, so
    // that the program can still be ended while nothing comes.
    explicit NumericFiles(std::filesystem::path dir = ".", Host* host = nullptr);
    ~NumericFiles();
    NumericFiles(const NumericFiles&) = delete;
    NumericFiles& operator=(const NumericFiles&) = delete;
    NumericFiles(NumericFiles&&) noexcept;
    NumericFiles& operator=(NumericFiles&&) noexcept;

    void openInput(std::string_view name, FileNumber number);
    Extended inputNumber(FileNumber number);
    void closeFile(FileNumber number);

    // inputNumber followed by toInteger16 or toSingle; a value out of range
    // is a failure of the file it came from.
    int16_t inputInteger16(FileNumber number);
    float inputSingle(FileNumber number);

    const std::filesystem::path& directory() const { return dir_; }
    // The failure that the last error raised here came from; none so far
    // when empty. Errors never change what is raised, only what is noted.
    const std::optional<FileFailure>& lastFailure() const { return lastFailure_; }

private:
    void openUnnoted(std::string_view name, FileNumber number);
    Extended readUnnoted(FileNumber number);
    void noteFailure(bool opening, std::string_view name, const ServiceError& e);
    std::string nameOf(FileNumber number) const;

    std::filesystem::path dir_;
    Host* host_ = nullptr;
    std::map<FileNumber, std::unique_ptr<OpenFile>> open_;
    std::optional<FileFailure> lastFailure_;
};

// Nearest integer, ties to even; error 6 outside -32768..32767.
int16_t toInteger16(Extended value);
// The game's positions are singles that index through the same conversion.
int16_t toInteger16(float value);
// Nearest single, ties to even; error 6 beyond the single range.
float toSingle(Extended value);

}  // namespace media
