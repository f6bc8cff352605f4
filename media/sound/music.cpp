#include "media/sound/music.h"

#include <string>

#include "media/sound/music_note_queue.h"
#include "media/sound/music_parser.h"

namespace media {

namespace {
// A foreground string returns once the last note has this many ticks or
// fewer left in the segment it is playing.
constexpr uint16_t kForegroundSlack = 10;
// An idle player switches off on the second system-clock tick after it fell
// idle.
constexpr int kSystemTicksBeforeOff = 2;
constexpr uint64_t kSoundTicksPerSystemTick = kClocksPerSystemTick / kClocksPerSoundTick;

uint16_t audibleTone(uint16_t divisor) { return divisor <= kRestDivisor ? kRestDivisor : divisor; }
}  // namespace

// Everything here is shared with the tick and is only touched under the
// host's sound lock.
struct MusicPlayer::Player {
    NoteQueue queue;
    uint16_t remaining = 0;       // ticks left in the segment now playing
    uint16_t pendingSilence = 0;  // silent ticks still to follow the tone
    PlayerState state = PlayerState::Off;
    uint64_t tickIndex = 0;  // the sound tick last handled, counted from host start
    int idleSystemTicks = 0;
    std::function<void(const QueuedNote&)> observer;
};

MusicPlayer::MusicPlayer(Host& host) : host_(host), player_(std::make_unique<Player>()) {
    host_.setSoundTickHandler(this);
}

MusicPlayer::~MusicPlayer() {
    SoundLock lock(host_);
    host_.stopSoundTicks();
    host_.setSoundTickHandler(nullptr);
}

void MusicPlayer::setNoteObserver(std::function<void(const QueuedNote&)> observer) {
    SoundLock lock(host_);
    player_->observer = std::move(observer);
}

PlayerState MusicPlayer::playerState() const {
    SoundLock lock(host_);
    return player_->state;
}

void MusicPlayer::play(std::string_view text) {
    if (host_.tracing()) host_.trace("play \"" + std::string(text) + "\"");
    // A faulty string throws out of the parser: what it queued plays on, and
    // there is no wait.
    parseMusic(text, state_, [this](const QueuedNote& note) { queueNote(note); });
    if (!state_.background) waitForForegroundEnd();
}

void MusicPlayer::queueNote(const QueuedNote& note) {
    for (;;) {
        {
            SoundLock lock(host_);
            Player& p = *player_;
            if (p.state != PlayerState::Playing) {
                if (p.state == PlayerState::Off) {
                    p.tickIndex = host_.now() / kClocksPerSoundTick;
                    host_.startSoundTicks();
                }
                // Re-armed so that the note starts on the very next tick.
                p.queue.clear();
                p.pendingSilence = 0;
                p.remaining = 1;
            }
            if (!p.queue.full()) {
                p.queue.push(note);
                p.state = PlayerState::Playing;
                return;
            }
        }
        // Full: the tick frees a place when it takes the next note.
        host_.wait(kNoDeadline);
    }
}

void MusicPlayer::waitForForegroundEnd() {
    for (;;) {
        {
            SoundLock lock(host_);
            const Player& p = *player_;
            if (p.state != PlayerState::Playing) return;
            if (p.queue.empty() && p.remaining <= kForegroundSlack) return;
        }
        host_.wait(kNoDeadline);
    }
}

void MusicPlayer::waitUntilSilent() {
    for (;;) {
        {
            SoundLock lock(host_);
            Player& p = *player_;
            if (p.state != PlayerState::Playing) {
                if (p.state == PlayerState::Idle) {
                    p.state = PlayerState::Off;
                    host_.stopSoundTicks();
                }
                return;
            }
        }
        host_.wait(kNoDeadline);
    }
}

// Called with the sound lock held.
void MusicPlayer::onSoundTick() {
    Player& p = *player_;
    ++p.tickIndex;
    switch (p.state) {
        case PlayerState::Off: return;
        case PlayerState::Idle:
            if (p.tickIndex % kSoundTicksPerSystemTick == 0 && ++p.idleSystemTicks == kSystemTicksBeforeOff) {
                p.state = PlayerState::Off;
                host_.stopSoundTicks();
            }
            return;
        case PlayerState::Playing: break;
    }
    if (p.remaining > 0) --p.remaining;
    if (p.remaining > 0) return;
    if (p.pendingSilence > 0) {
        host_.setTone(kRestDivisor);
        p.remaining = p.pendingSilence;
        p.pendingSilence = 0;
        return;
    }
    if (!p.queue.empty()) {
        const QueuedNote note = p.queue.pop();
        host_.setTone(audibleTone(note.divisor));
        p.remaining = note.soundTicks;
        p.pendingSilence = note.silentTicks;
        if (p.observer) p.observer(note);
        return;
    }
    host_.setTone(kRestDivisor);
    p.state = PlayerState::Idle;
    p.idleSystemTicks = 0;
}

}  // namespace media
