#include "media/files/numeric_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sys/types.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <system_error>

#include "media/files/numeric_errno.h"
#include "media/files/numeric_field.h"
#include "media/files/numeric_lookup.h"
#include "media/files/unique_fd.h"
#include "media/host.h"
#include "media/service_error.h"

namespace media {

namespace {

// 128 bytes of read-ahead would give the same results; 4096 asks the system
// for data far less often.
constexpr size_t kReadAhead = 4096;
constexpr size_t kNameLimit = 255;  // longer names are cut

constexpr int kCtrlZ = 0x1A;
constexpr int kEndOfFile = -1;

enum class FileMode { Input };

}  // namespace

struct OpenFile {
    FileNumber number = 0;
    std::string name;  // as asked for, for diagnostics
    UniqueFd handle;
    Host* waitOn = nullptr;  // for a file whose reads can block
    FileMode mode = FileMode::Input;
    std::array<unsigned char, kReadAhead> buffer{};
    size_t count = 0;        // bytes valid in buffer
    size_t position = 0;     // next unread byte in buffer
    off_t filePosition = 0;  // offset in the file of buffer[0]

    // Reads the next block; false at the end of the file.
    bool refill() {
        filePosition += static_cast<off_t>(count);
        count = position = 0;
        if (waitOn != nullptr) waitOn->waitUntilReadable(handle.get());
        ssize_t got;
        do got = ::read(handle.get(), buffer.data(), buffer.size());
        while (got < 0 && errno == EINTR);
        if (got < 0) throw ServiceError(errorNumberForErrno(errno), errno);
        count = static_cast<size_t>(got);
        return got > 0;
    }

    // The next byte without taking it, or kEndOfFile.
    int peek() {
        if (position < count) return buffer[position];
        return refill() ? buffer[position] : kEndOfFile;
    }

    void take() { ++position; }
};

namespace {

enum ByteRole : unsigned char { kStore, kDrop, kEnd };

constexpr std::array<ByteRole, 256> makeRoles() {
    std::array<ByteRole, 256> roles{};
    for (int c : {int{','}, int{' '}, int{'\r'}, kCtrlZ}) roles[static_cast<size_t>(c)] = kEnd;
    for (int c : {int{'\t'}, int{'\n'}}) roles[static_cast<size_t>(c)] = kDrop;  // neither kept nor a separator
    return roles;
}
constexpr auto kRoles = makeRoles();

// Collects one field up to its separator. The caller has checked that the
// field starts before the end of the file and not at a Ctrl-Z.
size_t collectField(OpenFile& f, char (&field)[kFieldLimit]) {
    size_t length = 0;
    // Scans the buffer with local indices: stores into field would otherwise
    // make the compiler reload the record's fields for every byte.
    for (bool ended = false; !ended;) {
        if (f.position == f.count && !f.refill()) break;  // the end of the file ends the field
        const unsigned char* bytes = f.buffer.data();
        size_t position = f.position;
        const size_t count = f.count;
        while (position < count) {
            unsigned char c = bytes[position];
            ByteRole role = kRoles[c];
            if (role == kEnd) {
                ended = true;
                break;
            }
            ++position;
            if (role == kDrop) continue;
            field[length++] = static_cast<char>(c);
            if (length == kFieldLimit) {  // the next byte counts as the separator
                ended = true;
                break;
            }
        }
        f.position = position;
    }
    return length;
}

// After a field: passes over spaces, tabs and line feeds, then takes one
// comma, or one carriage return with the line feed after it.
void skipSeparator(OpenFile& f) {
    int c = f.peek();
    while (c == ' ' || c == '\t' || c == '\n') {
        f.take();
        c = f.peek();
    }
    if (c == ',') {
        f.take();
    } else if (c == '\r') {
        f.take();
        if (f.peek() == '\n') f.take();
    }
}

// The common case, a whole number of at most 18 digits whose separator is
// already in the buffer, read straight from the buffer together with that
// separator. It gives the value the general path would; for anything else it
// takes nothing and returns false.
bool plainInteger(OpenFile& f, Extended& value) {
    const unsigned char* p = f.buffer.data() + f.position;
    const unsigned char* const end = f.buffer.data() + f.count;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const unsigned char* const digits = p;
    int64_t magnitude = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 18) magnitude = magnitude * 10 + (*p++ - '0');
    if (p == digits || p == end || kRoles[*p] != kEnd) return false;
    value = extendedFromInteger(negative ? -magnitude : magnitude);  // zero without a sign
    if (*p == '\r' && p + 1 < end && p[1] == '\n') {
        f.position = static_cast<size_t>(p + 2 - f.buffer.data());
    } else {
        f.position = static_cast<size_t>(p - f.buffer.data());
        skipSeparator(f);
    }
    return true;
}

}  // namespace

NumericFiles::NumericFiles(std::filesystem::path dir, Host* host) : dir_(std::move(dir)), host_(host) {}

NumericFiles::~NumericFiles() = default;
NumericFiles::NumericFiles(NumericFiles&&) noexcept = default;
NumericFiles& NumericFiles::operator=(NumericFiles&&) noexcept = default;

void NumericFiles::openInput(std::string_view name, FileNumber number) {
    try {
        openUnnoted(name, number);
    } catch (const ServiceError& e) {
        noteFailure(true, name, e);
        throw;
    }
}

void NumericFiles::openUnnoted(std::string_view name, FileNumber number) {
    std::string upper = upperCased(name.substr(0, kNameLimit));
    if (upper.empty() || upper.find_first_of("*?") != std::string::npos) throw ServiceError(kBadFileName);
    if (open_.count(number) != 0) throw ServiceError(kFileAlreadyOpen);

    std::unique_ptr<OpenFile> file;
    try {
        file = std::make_unique<OpenFile>();
    } catch (const std::bad_alloc&) {
        throw ServiceError(kOutOfMemory);
    }
    file->number = number;
    file->name = std::string(name);
    file->handle.reset(openNoCase(dir_, upper));
    // Only a regular file always has its bytes at hand.
    struct stat st {};
    if (host_ != nullptr && (fstat(file->handle.get(), &st) != 0 || !S_ISREG(st.st_mode))) file->waitOn = host_;
    file->refill();  // on failure the record and its handle go away with it
    try {
        open_.emplace(number, std::move(file));
    } catch (const std::bad_alloc&) {
        throw ServiceError(kOutOfMemory);
    }
}

Extended NumericFiles::inputNumber(FileNumber number) {
    try {
        return readUnnoted(number);
    } catch (const ServiceError& e) {
        noteFailure(false, nameOf(number), e);
        throw;
    }
}

int16_t NumericFiles::inputInteger16(FileNumber number) {
    const Extended value = inputNumber(number);
    try {
        return toInteger16(value);
    } catch (const ServiceError& e) {
        noteFailure(false, nameOf(number), e);
        throw;
    }
}

float NumericFiles::inputSingle(FileNumber number) {
    const Extended value = inputNumber(number);
    try {
        return toSingle(value);
    } catch (const ServiceError& e) {
        noteFailure(false, nameOf(number), e);
        throw;
    }
}

Extended NumericFiles::readUnnoted(FileNumber number) {
    auto it = open_.find(number);
    if (it == open_.end()) throw ServiceError(kBadFileNumber);
    OpenFile& f = *it->second;
    if (f.mode != FileMode::Input) throw ServiceError(kBadFileMode);

    int c = f.peek();
    while (c == ' ') {
        f.take();
        c = f.peek();
    }
    if (c == kEndOfFile || c == kCtrlZ) throw ServiceError(kInputPastEnd);

    Extended value;
    if (plainInteger(f, value)) return value;
    char field[kFieldLimit];
    size_t length = collectField(f, field);
    skipSeparator(f);
    return fieldValue(std::string_view(field, length));
}

void NumericFiles::closeFile(FileNumber number) {
    auto it = open_.find(number);
    if (it == open_.end()) return;
    std::unique_ptr<OpenFile> file = std::move(it->second);
    open_.erase(it);
    const int handle = file->handle.release();
    // After EINTR the descriptor is gone all the same on this system.
    if (::close(handle) != 0 && errno != EINTR) {
        const ServiceError e(errorNumberForErrno(errno), errno);
        noteFailure(false, file->name, e);
        throw e;
    }
}

std::string NumericFiles::nameOf(FileNumber number) const {
    auto it = open_.find(number);
    return it == open_.end() ? std::string() : it->second->name;
}

namespace {

// In words, for failures the system did not explain.
std::string reasonFor(const ServiceError& e) {
    if (e.systemError != 0) return std::generic_category().message(e.systemError);
    switch (e.number) {
        case kInputPastEnd: return "the file ends before all its numbers are read";
        case kOverflow: return "it holds a number out of range";
        case kBadFileName: return "that is not a valid file name";
        case kFileAlreadyOpen: return "its file number is already in use";
        case kBadFileNumber: return "the file is not open";
        case kOutOfMemory: return "out of memory";
        default: return "error " + std::to_string(e.number);
    }
}

}  // namespace

void NumericFiles::noteFailure(bool opening, std::string_view name, const ServiceError& e) {
    // Noting must not replace the error on its way up with another one.
    try {
        lastFailure_ = FileFailure{e.number, opening, std::string(name), reasonFor(e)};
    } catch (const std::bad_alloc&) {
        lastFailure_.reset();
    }
}

}  // namespace media
