#include "tools/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace tools::files {
namespace {

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The mode a file made with open() would get: the permission bits of the
// regular file it replaces, else read and write for all as the umask allows
// (mkstemp would leave the file readable by its owner only). Set-user-ID,
// set-group-ID and sticky bits stay behind with the old file: new content
// under an old program's privileges is never what the maker meant.
mode_t modeFor(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool writeFileReplacing(const std::filesystem::path& path, std::string_view text, std::string& error) {
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a file in " + dir.string() + ": " + std::generic_category().message(errno);
        return false;
    }
    bool ok = writeAll(fd, text) && ::fchmod(fd, modeFor(path)) == 0;
    ok = ::close(fd) == 0 && ok;
    // rename() puts the new file in the place of a link, never behind it.
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = "cannot write: " + std::generic_category().message(errno);
        ::unlink(temp.c_str());
    }
    return ok;
}

}  // namespace tools::files
