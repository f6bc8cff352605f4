#include "setup/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "setup/error_numbers.h"

namespace setup {
namespace {

constexpr char kFileName[] = "levnum";
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
// Names taken by other runs (or left by a crash) are skipped; this many
// tries means something else is wrong.
constexpr int kTempNameTries = 100;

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

// Flushes to the disk and closes, after a step that ended with err; 0 or
// the errno of the first step that failed. Some file systems report a
// failed write only at the flush or the close.
int syncClose(int fd, int err) {
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    return err;
}

// Writes, then flushes and closes.
int writeSyncClose(int fd, const char* bytes, size_t count) { return syncClose(fd, writeAll(fd, bytes, count)); }

struct TempFile {
    int fd = -1;
    int err = 0;
    std::string name;
};

// A new file beside the settings file, created exclusively so that no
// existing file or link is ever opened; the mode is 0644 less the umask.
TempFile createTempFile() {
    TempFile temp;
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        temp.name = std::string(".") + kFileName + "." + std::to_string(getpid()) + "." + std::to_string(attempt);
        temp.fd = open(temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (temp.fd >= 0) return temp;
        temp.err = errno;
        if (temp.err != EEXIST) break;
    }
    return temp;
}

// So that the rename itself survives a power cut.
void syncCurrentDirectory() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// For a directory this user may not write to: the existing regular file is
// rewritten. A link is never followed and nothing else (a pipe, a device) is
// written to. The new bytes go over the old ones before the file is cut to
// their length, never into an emptied file, so a crash or a kill at any
// moment leaves the old settings or the new ones (with the old file's tail
// after them, which the game does not read), never an empty file.
int rewriteInPlace(const std::string& name, const char* bytes, size_t count) {
    const int fd = open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return EACCES;
    }
    int err = writeAll(fd, bytes, count);
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (err == 0 && ftruncate(fd, static_cast<off_t>(count)) != 0) err = errno;
    return syncClose(fd, err);
}

// The process id in a temporary file name of ours (".levnum.PID.N"), or 0.
pid_t tempFileOwner(const char* name) {
    const std::string prefix = std::string(".") + kFileName + ".";
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    const char* digits = name + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (errno != 0 || end == digits || *end != '.' || pid <= 0) return 0;
    const char* attempt = end + 1;
    if (*attempt == '\0' || std::strspn(attempt, "0123456789") != std::strlen(attempt)) return 0;
    return static_cast<pid_t>(pid);
}

// A run killed between making its temporary file and renaming it leaves the
// file behind; the next runs remove those whose process is gone. A file of
// a run still under way (its process alive) stays, and so does any name
// that is not of our making.
void removeStaleTempFiles() {
    DIR* dir = opendir(".");
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const pid_t owner = tempFileOwner(entry->d_name);
        if (owner == 0 || owner == getpid()) continue;
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (lstat(entry->d_name, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlink(entry->d_name);
    }
    closedir(dir);
}

int replaceSettings(const std::string& name, const char* bytes, size_t count) {
    struct stat old {};
    const bool exists = lstat(name.c_str(), &old) == 0;
    // The file's attribute "read-only" is its lack of write permission; it
    // holds for root as well, who could write the file anyway.
    if (exists && S_ISREG(old.st_mode) && (old.st_mode & kAnyWrite) == 0) return EACCES;

    removeStaleTempFiles();
    TempFile temp = createTempFile();
    if (temp.fd < 0) {
        const bool directoryLocked = temp.err == EACCES || temp.err == EPERM;
        if (directoryLocked && exists && S_ISREG(old.st_mode)) return rewriteInPlace(name, bytes, count);
        return temp.err;
    }
    int err = writeSyncClose(temp.fd, bytes, count);
    if (err == 0 && rename(temp.name.c_str(), name.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(temp.name.c_str());
        return err;
    }
    syncCurrentDirectory();
    return 0;
}

}  // namespace

int writeSettings(char choice) {
    const char contents[] = {'2', '2', '\r', '\n', choice, '\r', '\n'};
    const int err = replaceSettings(settingsFileName(), contents, sizeof contents);
    return err == 0 ? 0 : errorNumberFor(err);
}

}  // namespace setup
