#include "tests/support/as_nobody.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// A hard link where the file system allows one (no bytes copied), else a copy.
void linkOrCopy(const fs::path& from, const fs::path& to) {
    const fs::path file = fs::canonical(from);
    std::error_code linked;
    fs::create_hard_link(file, to, linked);
    if (linked) fs::copy_file(file, to);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The libraries that program loads from one of dirs, by the names the
// loader looks for: the target's loader lists them when asked to trace.
std::vector<std::pair<std::string, fs::path>> librariesFrom(const std::vector<std::string>& emulator,
                                                            const fs::path& program,
                                                            const std::vector<std::string>& dirs) {
    std::vector<std::string> argv = emulator;
    argv.insert(argv.end(), {"-E", "LD_TRACE_LOADED_OBJECTS=1", program.string()});
    const RunResult traced = runProgram(argv, ".");
    if (traced.exitCode != 0) throw std::runtime_error("cannot list the libraries of " + program.string());
    std::vector<std::pair<std::string, fs::path>> found;
    for (const std::string& line : split(traced.out, '\n')) {
        // "\tlibpng16.so.16 => /path/libpng16.so.16 (0x...)"
        std::istringstream words(line);
        std::string name, arrow, path;
        if (!(words >> name >> arrow >> path) || arrow != "=>") continue;
        for (const std::string& dir : dirs)
            if (startsWith(path, dir + "/")) found.emplace_back(name, path);
    }
    return found;
}

std::string quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

AsNobody::AsNobody(const std::vector<fs::path>& programs) {
    if (geteuid() != 0) return;
    std::vector<std::string> become;
    if (access("/usr/bin/setpriv", X_OK) == 0)
        become = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    else if (access("/usr/sbin/runuser", X_OK) == 0 || access("/sbin/runuser", X_OK) == 0)
        become = {"runuser", "-u", "nobody", "--"};
    if (become.empty()) {
        problem_ = "neither setpriv nor runuser is installed: cannot run as an unprivileged user";
        return;
    }

    // Under /tmp rather than TMPDIR, which may itself be private to root.
    std::string pattern = "/tmp/qr-nobody-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    dir_ = pattern;
    fs::permissions(dir_, fs::perms(0755));
    fs::create_directory(dir_ / "bin");
    for (const fs::path& program : programs) linkOrCopy(program, dir_ / "bin" / program.filename());

    // The emulator's words with its directories swapped for copies: the
    // library path for the libraries the programs load from it, any other
    // directory it is given (the locale data) whole.
    const std::vector<std::string> emulator = emulatorPrefix();
    std::vector<std::string> copied;
    for (size_t i = 0; i < emulator.size(); ++i) {
        const std::string& word = emulator[i];
        const size_t equals = word.find('=');
        if (i == 0 || emulator[i - 1] != "-E" || equals == std::string::npos) {
            copied.push_back(word);
            continue;
        }
        const std::string name = word.substr(0, equals);
        const std::vector<std::string> dirs = split(word.substr(equals + 1), ':');
        const fs::path into = dir_ / name;
        fs::create_directory(into);
        if (name == "LD_LIBRARY_PATH") {
            for (const fs::path& program : programs)
                for (const auto& [soname, file] : librariesFrom(emulator, program, dirs))
                    if (!fs::exists(into / soname)) linkOrCopy(file, into / soname);
        } else {
            for (const std::string& d : dirs)
                if (fs::is_directory(d)) fs::copy(d, into, fs::copy_options::recursive);
        }
        copied.push_back(name + "=" + into.string());
    }

    // runProgram and PtySession put the emulator's own words before the
    // program, after this script: it drops those and the program's path,
    // and starts the copy with the copied words instead.
    const fs::path script = dir_ / "run";
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        << "shift " << emulator.size() << "\n"
        << "program=" << quoted((dir_ / "bin").string()) << "/$(basename \"$1\")\n"
        << "shift\n"
        << "[ -x \"$program\" ] || { echo \"no copy of it for nobody: $program\" >&2; exit 126; }\n"
        << "exec";
    for (const std::string& word : copied) out << ' ' << quoted(word);
    out << " \"$program\" \"$@\"\n";
    out.close();
    if (!out) throw std::runtime_error("cannot write " + script.string());
    fs::permissions(script, fs::perms(0755));
    prefix_ = become;
    prefix_.push_back(script.string());
}

AsNobody::~AsNobody() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

}  // namespace testsupport
