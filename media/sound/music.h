#pragma once
// Music strings: a classic notation of notes, rests, tempo, octave, length
// and articulation, played as square-wave tones on one voice while the game
// goes on. The notation state persists from string to string for the run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "media/host.h"
#include "media/sound/music_types.h"

namespace media {

enum class PlayerState { Off, Playing, Idle };

class MusicPlayer : public SoundTickHandler {
public:
    explicit MusicPlayer(Host& host);
    ~MusicPlayer();
    // The host holds on to this object as its tick handler.
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;
    MusicPlayer(MusicPlayer&&) = delete;
    MusicPlayer& operator=(MusicPlayer&&) = delete;

    // Parses and queues the string; returns as the mode rule says. Error 5
    // for a malformed string (at the first faulty character, without waiting).
    void play(std::string_view text);
    // Waits until the last note, its silent part included, has ended; then
    // switches the output off and stops the tick source.
    void waitUntilSilent();

    void onSoundTick() override;

    const MusicState& state() const { return state_; }
    PlayerState playerState() const;

    // Observer for tools and tests: called (from the tick, with the sound lock
    // held) when a queued note starts, with the note.
    void setNoteObserver(std::function<void(const QueuedNote&)> observer);

private:
    void queueNote(const QueuedNote& note);
    void waitForForegroundEnd();

    Host& host_;
    MusicState state_;
    // Player registers and queue: shared with the tick, see music.cpp.
    struct Player;
    std::unique_ptr<Player> player_;
};

}  // namespace media
