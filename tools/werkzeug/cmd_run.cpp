// werkzeug run: the whole game on the headless host, driven by a script.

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
class SpeakerLogHost : public media::HeadlessHost {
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

void writeShot(const fs::path& shots, const std::string& name, const media::Framebuffer& fb) {
    media::writePng(shots / (name + ".png"), media::renderFramebuffer(fb));
    if (fb.graphics) return;
    std::ofstream txt(shots / (name + ".txt"), std::ios::binary);
    for (const std::string& line : game::textScreenLines(fb)) txt << line << '\n';
    if (!txt) throw std::runtime_error("cannot write " + (shots / (name + ".txt")).string());
}

// Far more than any real script (a whole game is a few kilobytes); a
// larger input is a mistake such as a device file, not a script.
constexpr std::streamsize kMaxScriptBytes = 4 << 20;

// The whole script, or an error once it passes the size limit.
std::string readBounded(std::istream& in, const std::string& what) {
    std::string text(static_cast<size_t>(kMaxScriptBytes) + 1, '\0');
    in.read(text.data(), kMaxScriptBytes + 1);
    if (in.bad()) throw std::runtime_error("cannot read script " + what);
    if (in.gcount() > kMaxScriptBytes) throw std::runtime_error("script " + what + " is larger than 4 MiB");
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

std::vector<ScriptCommand> readScript(const std::string& file) {
    if (file.empty()) return {};
    std::istringstream text;
    if (file == "-") {
        text.str(readBounded(std::cin, "on standard input"));
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read script " + file);
        text.str(readBounded(in, file));
    }
    return parseScript(text);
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
    std::vector<ScriptCommand> script;
    try {
        script = readScript(opt.script);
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
    host.setTimeLimit(static_cast<uint64_t>(opt.limitSeconds * static_cast<double>(media::kPitHz)));

    // The editor waits for each verdict, so that its trace is the same in
    // every run.
    const game::GameEnd end = opt.program == "baukasten"
                                  ? editor::runEditor(host, opt.dir, editor::EditorOptions{.waitForVerdict = true})
                                  : game::runGame(host, opt.dir);

    host.setTraceOutput(nullptr);
    if (!opt.shots.empty()) writeShot(shots, "final", end.finalScreen);
    if (!opt.wav.empty()) {
        const uint64_t ticks = (host.now() + media::kClocksPerSoundTick - 1) / media::kClocksPerSoundTick;
        if (!media::writeWav(opt.wav, host.toneChanges(), 0, ticks))
            throw std::runtime_error("cannot write " + opt.wav);
    }
    if (!opt.sound.empty()) {
        std::ofstream sound(opt.sound, std::ios::binary);
        sound << host.log();
        if (!sound) throw std::runtime_error("cannot write " + opt.sound);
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
