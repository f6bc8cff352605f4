// werkzeug run: the whole game on the headless host, driven by a script.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "editor/editor.h"
#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "media/display/render.h"
#include "media/files/unique_fd.h"
#include "tools/export/png_io.h"
#include "tools/export/wav_writer.h"
#include "tools/werkzeug/command.h"
#include "tools/werkzeug/run_script.h"

namespace werkzeug {

namespace {

namespace fs = std::filesystem;

struct RunOptions {
    std::string dir = ".";
    std::string script;
    std::string trace;
    std::string shots;
    std::string wav;
    std::string sound;
    std::string program = "spiel";
    double limitSeconds = 600;
};

constexpr int kUsageError = 2;

// Before the game has drawn anything the screen is the empty start-up text
// screen.
media::Framebuffer blankTextScreen() {
    media::Framebuffer fb;
    fb.cells.assign(static_cast<size_t>(fb.columns) * static_cast<size_t>(fb.rows), 0x0720);
    return fb;
}

// The speaker as the host is asked to drive it, for comparing with another
// host's: every setTone with its sound tick, and where the tick source
// starts and stops ("TICK start", "TICK stop", "TICK DIVISOR" lines).
class SpeakerLogHost : public hosts::HeadlessHost {
public:
    void setTone(uint16_t divisor) override {
        log_ << currentSoundTick() << ' ' << divisor << '\n';
        HeadlessHost::setTone(divisor);
    }
    void startSoundTicks() override {
        log_ << currentSoundTick() << " start\n";
        HeadlessHost::startSoundTicks();
    }
    void stopSoundTicks() override {
        log_ << currentSoundTick() << " stop\n";
        HeadlessHost::stopSoundTicks();
    }
    std::string log() const { return log_.str(); }

private:
    std::ostringstream log_;
};

// An output stream's data may sit in its buffer until it is closed, and a
// full disk shows only then; the check comes after the close.
void finishOutput(std::ofstream& out, const std::string& name) {
    out.close();
    if (!out) throw std::runtime_error("cannot write " + name);
}

void writeShot(const fs::path& shots, const std::string& name, const media::Framebuffer& fb) {
    tools::exporting::writePng(shots / (name + ".png"), media::renderFramebuffer(fb));
    if (fb.graphics) return;
    const fs::path txtPath = shots / (name + ".txt");
    std::ofstream txt(txtPath, std::ios::binary);
    for (const std::string& line : game::textScreenLines(fb)) txt << line << '\n';
    finishOutput(txt, txtPath.string());
}

// Far more than any real script (a whole game is a few kilobytes); a
// larger input is a mistake such as a device file, not a script.
constexpr size_t kMaxScriptBytes = 4 << 20;

// A script that does not come: its pipe or terminal stays silent past
// --limit.
struct ScriptTimedOut {
    int exitCode;
};

// The whole script, or an error once it passes the size limit. A script
// from a pipe or a terminal is waited for as the game waits for a data file
// that is no regular file: virtual time passes as real time does, so the
// run's time limit also ends a script that never comes.
std::string readBounded(int fd, const std::string& what, uint64_t limitClocks) {
    hosts::HeadlessHost waiter;
    waiter.setTimeLimit(limitClocks);
    std::string text;
    std::vector<char> chunk(size_t{64} << 10);
    for (;;) {
        try {
            waiter.waitUntilReadable(fd);
        } catch (const media::HostShutdown& shutdown) {
            throw ScriptTimedOut{shutdown.exitCode};
        }
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) throw std::runtime_error("cannot read script " + what + ": " + std::strerror(errno));
        if (got == 0) return text;
        text.append(chunk.data(), static_cast<size_t>(got));
        if (text.size() > kMaxScriptBytes) throw std::runtime_error("script " + what + " is larger than 4 MiB");
    }
}

std::vector<ScriptCommand> readScript(const std::string& file, uint64_t limitClocks) {
    if (file.empty()) return {};
    std::istringstream text;
    if (file == "-") {
        text.str(readBounded(STDIN_FILENO, "on standard input", limitClocks));
    } else {
        // Opened without waiting, so that a FIFO without a writer cannot
        // block here; the reads then wait under the time limit.
        int fd;
        do fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) throw std::runtime_error("cannot read script " + file + ": " + std::strerror(errno));
        const media::UniqueFd script(fd);
        text.str(readBounded(script.get(), file, limitClocks));
    }
    return parseScript(text);
}

// The sound ticks begun before the clock.
uint64_t soundTicksUntil(uint64_t clock) {
    return (clock + media::kClocksPerSoundTick - 1) / media::kClocksPerSoundTick;
}

int run(const RunOptions& opt) {
    if (!fs::is_directory(opt.dir)) {
        std::cerr << "werkzeug run: no directory " << opt.dir << "\n";
        return kUsageError;
    }
    if (!(opt.limitSeconds > 0) || opt.limitSeconds > 1e9) {
        std::cerr << "werkzeug run: --limit must be a positive number of seconds\n";
        return kUsageError;
    }
    const auto limitClocks = static_cast<uint64_t>(opt.limitSeconds * static_cast<double>(media::kPitHz));
    // Refused before the run: the sound of a run as long as its limit must
    // fit the WAV file's 32-bit sizes.
    if (!opt.wav.empty() && !tools::exporting::wavHolds(0, soundTicksUntil(limitClocks))) {
        std::cerr << "werkzeug run: with --wav, --limit is at most "
                  << tools::exporting::kWavMostSamples / tools::exporting::kWavSampleRate
                  << " seconds, the sound a WAV file holds\n";
        return kUsageError;
    }
    std::vector<ScriptCommand> script;
    try {
        script = readScript(opt.script, limitClocks);
    } catch (const ScriptTimedOut& timedOut) {
        const std::string what = opt.script == "-" ? "on standard input" : opt.script;
        std::cerr << "werkzeug run: the script " << what << " did not come within --limit\n";
        return timedOut.exitCode;
    } catch (const std::exception& e) {
        std::cerr << "werkzeug run: " << e.what() << "\n";
        return kUsageError;
    }

    SpeakerLogHost host;
    std::ofstream traceFile;
    if (!opt.trace.empty()) {
        traceFile.open(opt.trace, std::ios::binary);
        if (!traceFile) {
            std::cerr << "werkzeug run: cannot write " << opt.trace << "\n";
            return kUsageError;
        }
        host.setTraceOutput(&traceFile);
    }
    const fs::path shots = opt.shots;
    if (!opt.shots.empty()) fs::create_directories(shots);

    auto shot = [&](const std::string& name) {
        if (opt.shots.empty()) return;
        const media::Framebuffer* fb = host.lastFramebuffer();
        writeShot(shots, name, fb ? *fb : blankTextScreen());
    };
    scheduleScript(host, script, shot);
    host.setTimeLimit(limitClocks);

    // The editor waits for each verdict, so that its trace is the same in
    // every run.
    const game::GameEnd end = opt.program == "baukasten"
                                  ? editor::runEditor(host, opt.dir, editor::EditorOptions{.waitForVerdict = true})
                                  : game::runGame(host, opt.dir);

    host.setTraceOutput(nullptr);
    if (!opt.trace.empty()) finishOutput(traceFile, opt.trace);
    if (!opt.shots.empty()) writeShot(shots, "final", end.finalScreen);
    if (!opt.wav.empty()) {
        if (!tools::exporting::writeWav(opt.wav, host.toneChanges(), 0, soundTicksUntil(host.now())))
            throw std::runtime_error("cannot write " + opt.wav);
    }
    if (!opt.sound.empty()) {
        std::ofstream sound(opt.sound, std::ios::binary);
        sound << host.log();
        finishOutput(sound, opt.sound);
    }
    for (const std::string& line : game::nonBlankTextLines(end.finalScreen)) std::cout << line << '\n';
    std::cout.flush();
    return end.exitCode;
}

RegisterCommand reg([](CLI::App& app, int& exitCode) {
    auto opt = std::make_shared<RunOptions>();
    auto* sub = app.add_subcommand("run", "Run the whole game headless on a virtual clock");
    sub->add_option("--dir", opt->dir, "Directory with the game's data files (default: current directory)");
    sub->add_option("--script", opt->script,
                    "Script file, or - for standard input: 'wait MS', 'key NAME...', 'shot NAME', 'click X Y', 'drag "
                    "X1 Y1 X2 Y2', # comments");
    sub->add_option("--trace", opt->trace, "Write the trace of the run to this file");
    sub->add_option("--shots", opt->shots, "Directory for screenshots (NAME.png, NAME.txt, final.*)");
    sub->add_option("--wav", opt->wav, "Write the speaker's sound to this WAV file");
    sub->add_option("--sound", opt->sound,
                    "Write the speaker's tone changes and tick source starts and stops, one a line, by sound tick");
    sub->add_option("--program", opt->program,
                    "The program to run: spiel (the game, default) or baukasten (the editor)")
        ->check(CLI::IsMember({"spiel", "baukasten"}));
    sub->add_option("--limit", opt->limitSeconds, "Stop with exit code 124 after this much virtual time (seconds)");
    sub->callback([&exitCode, opt] {
        try {
            exitCode = run(*opt);
        } catch (const std::exception& e) {
            std::cerr << "werkzeug run: " << e.what() << "\n";
            exitCode = 1;
        }
    });
});

}  // namespace

}  // namespace werkzeug
