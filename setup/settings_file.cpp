#include "setup/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "setup/error_numbers.h"

namespace setup {
namespace {

constexpr char kFileName[] = "levnum";

bool sameNameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(*a) != lower(*b)) return false;
        if (*a == '\0') return true;
    }
}

// The game finds its files without regard to case, so an existing "LEVNUM"
// is the settings file too; writing a second, lower-case file beside it
// could leave the game reading the old one. The exact name wins; among
// other spellings the lowest in byte order, so the choice is stable.
std::string settingsFileName() {
    std::string found;
    DIR* dir = opendir(".");
    if (dir == nullptr) return kFileName;
    while (const dirent* entry = readdir(dir)) {
        if (!sameNameIgnoringCase(entry->d_name, kFileName)) continue;
        const std::string name = entry->d_name;
        if (name == kFileName) {
            found = name;
            break;
        }
        if (found.empty() || name < found) found = name;
    }
    closedir(dir);
    return found.empty() ? std::string(kFileName) : found;
}

// 0 when every byte went out, else the errno of the failing write; a write
// that takes nothing at all counts as a full disk.
int writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

int writeSettings(char choice) {
    const std::string name = settingsFileName();
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errorNumberFor(errno);

    const char contents[] = {'2', '2', '\r', '\n', choice, '\r', '\n'};
    if (const int err = writeAll(fd, contents, sizeof contents)) {
        close(fd);
        return errorNumberFor(err);
    }
    // Some file systems report a failed write only here.
    if (close(fd) != 0 && errno != EINTR) return errorNumberFor(errno);
    return 0;
}

}  // namespace setup
