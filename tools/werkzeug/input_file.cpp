/*
 * Opens a path without waiting, then judges the open descriptor instead of the name, so the file
 * that is measured is the same one that is read. inputFileProblem reports just that verdict,
 * readInputFile goes on to read the bytes, and dataFileProblem puts media::openNoCase in place of
 * the plain open. A problem travels as message text, in the returned optional or in the error
 * argument.
 */
#include "tools/werkzeug/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "media/files/numeric_lookup.h"
#include "media/files/unique_fd.h"
#include "media/service_error.h"

namespace werkzeug {
namespace {

std::string systemMessage(int error) { return std::generic_category().message(error); }

// Non-blocking, so that opening a FIFO without a writer returns at once; the
// descriptor is only read once it is known to be a regular file, which never
// blocks anyway.
media::UniqueFd openForReading(const std::filesystem::path& path, std::string& error) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    // A failed open still returns a UniqueFd, holding the negative number, so callers test valid()
    // before they use get().
    if (fd < 0) error = "cannot read: " + systemMessage(errno);
    return media::UniqueFd(fd);
}

std::optional<std::string> problemOf(int fd, std::uintmax_t limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "cannot read: " + systemMessage(errno);
    if (!S_ISREG(st.st_mode)) return std::string("not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return "larger than " + sizeText(limit);
    return std::nullopt;
}

}  // namespace

std::string sizeText(std::uintmax_t bytes) {
    constexpr std::uintmax_t kKiB = 1024;
    // A unit is used only when it divides the count evenly: 16777216 becomes "16 MiB" and 1049600
    // "1025 KiB", but 1536 stays "1536 bytes".
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::optional<std::string> inputFileProblem(const std::filesystem::path& path, std::uintmax_t limit) {
    std::string error;
    const media::UniqueFd fd = openForReading(path, error);
    if (!fd.valid()) return error;
    return problemOf(fd.get(), limit);
}

std::optional<std::string> dataFileProblem(const std::filesystem::path& dir, std::string_view name) {
    media::UniqueFd fd;
    try {
        fd.reset(media::openNoCase(dir, media::upperCased(name)));
    } catch (const media::ServiceError&) {
        return std::nullopt;
    }
    return problemOf(fd.get(), kLargestDataFile);
}

std::optional<std::string> readInputFile(const std::filesystem::path& path, std::uintmax_t limit, std::string& error) {
    const media::UniqueFd fd = openForReading(path, error);
    if (!fd.valid()) return std::nullopt;
    if (auto problem = problemOf(fd.get(), limit)) {
        error = *problem;
        return std::nullopt;
    }
    // The file may have grown since it was measured; one byte past the
    // limit is enough to tell.
    std::string text(static_cast<size_t>(limit) + 1, '\0');
    size_t got = 0;
    // One read may bring fewer bytes than asked for, so the loop runs until the buffer is full or
    // the file ends. With a limit of 4096 the buffer holds 4097 bytes: 4096 read passes, 4097 is
    // too large.
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read: " + systemMessage(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > limit) {
        error = "larger than " + sizeText(limit);
        return std::nullopt;
    }
    // Cuts off the unused zero bytes. An empty file gives an empty string, which differs from the
    // nullopt of a failure.
    text.resize(got);
    return text;
}

}  // namespace werkzeug
