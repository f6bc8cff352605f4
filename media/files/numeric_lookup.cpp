#include "media/files/numeric_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "media/files/numeric_errno.h"
#include "media/service_error.h"

namespace media {
namespace {

[[noreturn]] void raiseErrno(int err) { throw ServiceError(errorNumberForErrno(err), err); }

struct EntrySearch {
    bool listed = false;               // false: the directory could not be read
    std::optional<std::string> match;  // the entry's real name
};

EntrySearch findEntry(const std::filesystem::path& dir, std::string_view upperPart) {
    EntrySearch result;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        // A directory that is not there is a path not found; for other
        // refusals (no read permission, no handles) opening the name as it
        // stands still may work or give the better error.
        if (errno == ENOENT || errno == ENOTDIR) throw ServiceError(kPathNotFound, errno);
        return result;
    }
    result.listed = true;
    // Where several spellings exist, the all-lower-case one wins: that is how
    // the game spells every name it asks for and how the setup tool writes
    // "levnum", so both always mean the same file. Otherwise the first in
    // byte order, so the choice never depends on the directory's order.
    std::string lower(upperPart);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    while (const dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        if (name.size() != upperPart.size() || upperCased(name) != upperPart) continue;
        if (name == lower) {
            result.match = std::string(name);
            break;
        }
        if (!result.match || name < *result.match) result.match = std::string(name);
    }
    closedir(d);
    return result;
}

int openReadOnly(const std::filesystem::path& file) {
    int fd;
    // Non-blocking only while opening, so a FIFO without a writer cannot hang us.
    do fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) raiseErrno(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        raiseErrno(err);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw ServiceError(kPathFileAccessError, EISDIR);
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::string upperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

int openNoCase(const std::filesystem::path& dir, std::string_view upperName) {
    // No entry can hold a NUL byte, and the system would cut the name there.
    if (upperName.find('\0') != std::string_view::npos) throw ServiceError(kFileNotFound, ENOENT);

    std::filesystem::path at = dir;
    if (!upperName.empty() && upperName.front() == '/') at = "/";
    size_t start = 0;
    for (;;) {
        size_t slash = upperName.find('/', start);
        bool last = slash == std::string_view::npos;
        std::string_view part = upperName.substr(start, last ? std::string_view::npos : slash - start);
        if (!part.empty()) {
            EntrySearch found = findEntry(at, part);
            if (found.match)
                at /= *found.match;
            else if (found.listed && !last)
                throw ServiceError(kPathNotFound, ENOENT);
            else
                at /= std::string(part);  // let the system say what is wrong
        }
        if (last) break;
        start = slash + 1;
    }
    return openReadOnly(at);
}

}  // namespace media
