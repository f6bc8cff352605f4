// The chain of phases, driven by one loop so that no phase nests inside
// another, and the one place every error and every end arrives.

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "game/game.h"
#include "game/game_state.h"
#include "media/service_error.h"

namespace game {

namespace {

Phase runPhase(Game& g, Phase phase) {
    switch (phase) {
        case Phase::StartUp: return startUp(g);
        case Phase::Title: return showTitle(g);
        case Phase::Menu: return runMenu(g);
        case Phase::NextLevel: return nextLevel(g);
        case Phase::OpenLevel: return openLevel(g);
        case Phase::Play: return playRoundAndCheck(g);
        case Phase::Victory: return showVictory(g);
        case Phase::Fatal: return fatalError(g);
        case Phase::Exit: return exitGame(g);
        case Phase::Done: break;
    }
    return Phase::Done;
}

// The error handler is in force from the first step on. An error while the
// handler or the exit sequence runs cannot be reported again; it ends the
// run at once with its number.
int runPhases(Game& g) {
    Phase phase = Phase::StartUp;
    while (phase != Phase::Done) {
        try {
            phase = runPhase(g, phase);
        } catch (const media::ServiceError& e) {
            if (phase == Phase::Fatal || phase == Phase::Exit) return e.number;
            g.state.errorNumber = e.number;
            phase = Phase::Fatal;
        }
    }
    return g.state.exitCode;
}

// The host is going away and may refuse these calls with another shutdown,
// which changes nothing now. Any other failure is a fault and passes on.
void switchSoundOff(media::Host& host) {
    try {
        media::SoundLock lock(host);
        host.setTone(0);
    } catch (const media::HostShutdown&) {
    }
    try {
        host.stopSoundTicks();
    } catch (const media::HostShutdown&) {
    }
}

constexpr int kBreakExitCode = 255;

// The fatal screen shows only a number; this names the file behind it.
std::string describeFileProblem(const media::NumericFiles& files, int errorNumber) {
    const auto& failure = files.lastFailure();
    if (!failure || failure->number != errorNumber) return {};
    std::error_code ignored;
    std::filesystem::path dir = std::filesystem::absolute(files.directory(), ignored).lexically_normal();
    if (dir.filename().empty() && dir.has_relative_path()) dir = dir.parent_path();  // no trailing slash
    return std::string(failure->opening ? "cannot open \"" : "cannot read \"") + failure->name + "\" in " +
           dir.string() + ": " + failure->reason;
}

}  // namespace

GameEnd runGame(media::Host& host, const std::filesystem::path& dir) {
    // The game is built inside the shutdown handler: setting up the screen
    // already reports to the host, which may be shutting down by then.
    std::unique_ptr<Game> g;
    int exitCode = 0;
    try {
        g = std::make_unique<Game>(host, dir);
        try {
            exitCode = runPhases(*g);
        } catch (const media::BreakExit&) {
            // Ctrl+Break leaves at once: the music fades out, nothing more is shown.
            g->music.waitUntilSilent();
            exitCode = kBreakExitCode;
        }
    } catch (const media::HostShutdown& shutdown) {
        switchSoundOff(host);
        exitCode = shutdown.exitCode;
    }
    try {
        if (host.tracing()) host.trace("exit " + std::to_string(exitCode));
    } catch (const media::HostShutdown&) {
    }
    GameEnd end{exitCode, g ? g->screen.framebuffer() : media::Framebuffer{}, {}, {}};
    if (g && g->state.errorNumber != 0) {
        end.fileProblem = describeFileProblem(g->files, g->state.errorNumber);
        if (!end.fileProblem.empty()) end.failedFile = g->files.lastFailure()->name;
    }
    return end;
}

}  // namespace game
