// werkzeug music: plays music strings on the headless host and prints when
// every note starts and every call returns, in sound ticks.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/service_error.h"
#include "media/sound/music.h"
#include "tools/export/wav_writer.h"
#include "tools/werkzeug/command.h"

namespace {

struct MusicOptions {
    std::string wavFile;
    std::vector<std::string> strings;
};

// The run starts at clock 0, so the host's sound tick count is the count
// from the first call.
int runMusic(const MusicOptions& opt) {
    hosts::HeadlessHost host;
    media::MusicPlayer player(host);
    bool anyNote = false;
    player.setNoteObserver([&](const media::QueuedNote& n) {
        anyNote = true;
        std::cout << "note " << host.currentSoundTick() << ' ' << n.divisor << ' ' << n.soundTicks << ' '
                  << n.silentTicks << '\n';
    });

    int exitCode = 0;
    for (size_t i = 0; i < opt.strings.size(); ++i) {
        try {
            player.play(opt.strings[i]);
        } catch (const media::ServiceError& e) {
            std::cout << "error " << e.number << '\n';
            exitCode = e.number;
            break;
        }
        std::cout << "return " << i + 1 << ' ' << host.currentSoundTick() << '\n';
    }
    player.waitUntilSilent();
    // A note queued but not yet started when the last call returned still
    // plays, so "anything queued" is known only now.
    const uint64_t silentTick = anyNote ? host.currentSoundTick() : 0;
    std::cout << "silent " << silentTick << '\n';
    std::cout.flush();

    if (!opt.wavFile.empty() && !tools::exporting::wavHolds(0, silentTick)) {
        std::cerr << "werkzeug music: the music lasts longer than a WAV file holds ("
                  << tools::exporting::kWavMostSamples / tools::exporting::kWavSampleRate << " seconds)\n";
        if (exitCode == 0) exitCode = 1;
    } else if (!opt.wavFile.empty() && !tools::exporting::writeWav(opt.wavFile, host.toneChanges(), 0, silentTick)) {
        std::cerr << "werkzeug music: cannot write " << opt.wavFile << '\n';
        if (exitCode == 0) exitCode = 1;
    }
    return exitCode;
}

werkzeug::RegisterCommand reg([](CLI::App& app, int& exitCode) {
    auto opt = std::make_shared<MusicOptions>();
    auto* sub = app.add_subcommand("music", "Play music strings and print note starts and call returns in sound ticks");
    sub->add_option("--wav", opt->wavFile, "Also write what the speaker played (48 kHz mono 16-bit WAV)");
    // A subcommand hands whatever follows a "--" back to the top level once
    // its positionals have their least number of items, and the top level
    // refuses it. With no practical least number the strings stay here; the
    // count is then checked by nothing, which is right for "any number".
    sub->add_option("STRING", opt->strings, "Music strings, played one after the other")
        ->expected(CLI::detail::expected_max_vector_size, CLI::detail::expected_max_vector_size)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    sub->callback([&exitCode, opt] { exitCode = runMusic(*opt); });
});

}  // namespace
