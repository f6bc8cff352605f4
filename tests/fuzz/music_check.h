/*
 * Turns fuzz input into a series of music strings, plays them on one player over a headless host,
 * and checks the player against the parser. Before each string is played it is parsed separately,
 * which extends the list of expected notes. The player's note observer then matches each start
 * against that list, while the host passes each sound tick on for checks on timing and state. Both
 * callbacks share the two note lists, so the observers must be in place before the first string.
 * The closing step drains the player and compares the recorded tone changes with the notes that
 * started.
 */
#pragma once
// Music strings through play on the virtual clock, watched tick by tick:
// at most two notes ever wait behind the one playing, every note plays
// exactly its ticks in the order parsed, the next starts on the tick the last
// one ends, and the speaker follows the notes.

#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/service_error.h"
#include "media/sound/music.h"
#include "media/sound/music_parser.h"
#include "tests/fuzz/fuzz_check.h"

namespace fuzzcheck {

namespace music {

constexpr uint16_t kSilent = 0;
// Maps a divisor of 36 or less to silence, so different ways of switching the speaker off compare
// equal: heard(36) is 0, heard(37) stays 37.
inline uint16_t heard(uint16_t divisor) { return divisor <= 36 ? kSilent : divisor; }

// A note with the sound tick it started on; its end is derived from the two lengths, not stored.
struct Started {
    uint64_t tick;
    media::QueuedNote note;
};

// Sees each sound tick after the player has handled it.
class TickWatcher {
public:
    virtual void onTick(uint64_t tick) = 0;

protected:
    // Protected and not virtual: nobody can delete a watcher through this interface, and the host
    // does not own the one it points to.
    ~TickWatcher() = default;
};

// A headless host that sees every sound tick after the player has handled it.
class WatchingHost : public hosts::HeadlessHost, public media::SoundTickHandler {
public:
    // Puts this host between the base host and the player: the real handler is kept aside and the
    // host registers itself instead. A null handler is passed on as null, so the base host also
    // sees the player withdraw.
    void setSoundTickHandler(media::SoundTickHandler* handler) override {
        player_ = handler;
        hosts::HeadlessHost::setSoundTickHandler(handler ? this : nullptr);
    }
    void onSoundTick() override {
        // The tick is stored before the player runs, and the watcher comes last, so it sees the
        // state this tick led to. It is still called when the player removes its handler during
        // this very tick.
        tick_ = currentSoundTick();
        if (player_ != nullptr) player_->onSoundTick();
        if (watcher != nullptr) watcher->onTick(tick_);
    }
    uint64_t lastTick() const { return tick_; }
    TickWatcher* watcher = nullptr;

private:
    media::SoundTickHandler* player_ = nullptr;
    uint64_t tick_ = 0;
};

inline bool validDivisor(uint16_t d) {
    if (d == media::kRestDivisor) return true;
    // The shift binds tighter than the comparison, so d is compared with the table value halved
    // once per octave and rounded down: a base of 1001 at octave 2 would allow 250.
    for (int octave = 0; octave <= media::kHighestOctave; ++octave)
        for (uint16_t base : media::kPitchTable)
            if (d == base >> octave) return true;
    return false;
}

inline std::string noteText(const media::QueuedNote& n) {
    return std::to_string(n.divisor) + "/" + std::to_string(n.soundTicks) + "+" + std::to_string(n.silentTicks);
}

inline bool sameNote(const media::QueuedNote& a, const media::QueuedNote& b) {
    return a.divisor == b.divisor && a.soundTicks == b.soundTicks && a.silentTicks == b.silentTicks;
}

class Watch final : public TickWatcher {
public:
    Watch(WatchingHost& host, media::MusicPlayer& player) : host_(host), player_(player) {
        // Both hooks are set here, before any string is played, so no start escapes the
        // comparison. Host and player are held by reference and must outlive their use here.
        player_.setNoteObserver([this](const media::QueuedNote& n) { onStart(n); });
        host_.watcher = this;
    }

    // Plays one string and checks what the call left waiting.
    void play(const std::string& text) {
        // The notes the string queues, from the same notation state.
        media::MusicState copy = player_.state();
        int expectedError = 0;
        try {
            // Must run before the player gets the string, because onStart compares with parsed_
            // while play is still running. Notes parsed before an error stay in the list, so the
            // player has to play them as well.
            media::parseMusic(text, copy, [this](const media::QueuedNote& n) { parsed_.push_back(n); });
        } catch (const media::ServiceError& e) {
            expectedError = e.number;
        }
        int error = 0;
        try {
            player_.play(text);
        } catch (const media::ServiceError& e) {
            error = e.number;
        }
        require(error == expectedError, [&] {
            return "play gave " + std::to_string(error) + ", the notation " + std::to_string(expectedError) +
                   " for \"" + text + "\"";
        });
        require(error == 0 || error == 5, [&] { return "play failed with " + std::to_string(error); });
        // Cannot wrap below zero: onStart refuses a start that would make started_ longer than
        // parsed_.
        const size_t waiting = parsed_.size() - started_.size();
        require(waiting <= 2, [&] { return std::to_string(waiting) + " notes waiting after play(\"" + text + "\")"; });
        // The mode is read after the call. When the last note has already started, a foreground
        // call may return slightly early, but with no more than 10 ticks left in the sounding or
        // silent part then running.
        if (error == 0 && !player_.state().background && waiting == 0 &&
            player_.playerState() == media::PlayerState::Playing) {
            require(segmentLeft() <= 10, [&] {
                return "a foreground string returned with " + std::to_string(segmentLeft()) +
                       " ticks left in its segment";
            });
        }
        if (error == 0 && !player_.state().background)
            require(waiting == 0, "a foreground string returned with notes waiting");
    }

    // Lets virtual time pass.
    void pass(uint64_t soundTicks) {
        // The target is fixed once and the wait repeated until the clock reaches it, so a wait
        // that returns early does not shorten the time passed.
        const uint64_t until = host_.now() + soundTicks * media::kClocksPerSoundTick;
        while (host_.now() < until) host_.wait(until);
    }

    // Call this last. It drains the player, then lets 200 more ticks' worth of time go by, in
    // which the delivered count must not move; the tones are compared once the record is complete.
    void finish() {
        player_.waitUntilSilent();
        require(player_.playerState() == media::PlayerState::Off, "not off after waitUntilSilent");
        require(started_.size() == parsed_.size(),
                [&] { return std::to_string(parsed_.size() - started_.size()) + " notes never played"; });
        const uint64_t delivered = host_.soundTicksDelivered();
        pass(200);
        require(host_.soundTicksDelivered() == delivered, "sound ticks go on after waitUntilSilent");
        checkTones();
    }

private:
    // The first tick after the note, silent part included: a start at 100 with 18 sounding and 18
    // silent ticks ends at 136, so 135 is its last tick.
    uint64_t end(const Started& s) const { return s.tick + s.note.soundTicks + s.note.silentTicks; }

    // Ticks left in the current part of the last started note. For a note from 100 with 18 + 18
    // ticks, tick 110 gives 118 - 110 = 8 and tick 120 gives 136 - 120 = 16. Needs at least one
    // started note and a tick not beyond its end.
    uint64_t segmentLeft() const {
        const Started& s = started_.back();
        const uint64_t tick = host_.lastTick();
        const uint64_t soundEnd = s.tick + s.note.soundTicks;
        return tick < soundEnd ? soundEnd - tick : end(s) - tick;
    }

    void onStart(const media::QueuedNote& n) {
        // Asks the host for the current tick instead of using lastTick(), which changes only when
        // a tick is handled, while a note may also start between ticks, inside play.
        const uint64_t tick = host_.currentSoundTick();
        require(started_.size() < parsed_.size(), "a note started that was never queued");
        // The number of notes started so far is the index of the next one due, which enforces the
        // parsed order.
        const media::QueuedNote& expected = parsed_[started_.size()];
        require(sameNote(n, expected), [&] {
            return "note " + std::to_string(started_.size()) + " is " + noteText(n) + ", queued was " +
                   noteText(expected);
        });
        require(validDivisor(n.divisor), [&] { return "divisor " + std::to_string(n.divisor) + " is no tone"; });
        const unsigned d = n.soundTicks + n.silentTicks;
        require(d >= 8, [&] { return "a note of " + std::to_string(d) + " ticks"; });
        // The divisions round down as integers. A note of 36 ticks may be silent for 0, 4 or 18 of
        // them. As silence takes at most half of 8 or more ticks, each note sounds for at least 4.
        require(n.silentTicks == 0 || n.silentTicks == d / 8 || n.silentTicks == d / 2,
                [&] { return "silent part " + noteText(n) + " fits no articulation"; });
        if (!started_.empty()) {
            require(tick >= end(started_.back()), "note started before the last one ended");
            // Notes must meet exactly only if playing was already seen by the last note's start.
            // With that start at 100 and its end at 136, a start at 140 is then a gap of 4. After
            // an idle spell playingSince_ is empty and a later start is fine.
            if (playingSince_ && *playingSince_ <= started_.back().tick)
                require(tick == end(started_.back()), [&] {
                    return "a gap of " + std::to_string(tick - end(started_.back())) + " ticks while playing";
                });
        }
        started_.push_back({tick, n});
        startedThisTick_ = true;
    }

    void onTick(uint64_t tick) override {
        const media::PlayerState state = player_.playerState();
        if (state == media::PlayerState::Playing) {
            require(!started_.empty(), "playing before any note started");
            // Keeps the first tick of an unbroken stretch of playing; later ticks leave it alone
            // until the state changes.
            if (!playingSince_) playingSince_ = tick;
            require(tick < end(started_.back()) || startedThisTick_, "still playing after the last note ended");
        } else {
            // Leaving the playing state is allowed only on the tick the last note ends, neither
            // earlier nor later.
            if (playingSince_ && !started_.empty())
                require(tick == end(started_.back()), [&] {
                    return "fell silent at tick " + std::to_string(tick) + ", the note ends at " +
                           std::to_string(end(started_.back()));
                });
            playingSince_.reset();
        }
        startedThisTick_ = false;
    }

    // The speaker, tick by tick, against the notes that started.
    void checkTones() {
        const auto& changes = host_.toneChanges();
        // The last change at or before the tick wins, also among several on the same tick.
        // Stopping at the first later change relies on the record being in tick order; before any
        // change the speaker counts as silent.
        auto toneAt = [&](uint64_t tick) {
            uint16_t tone = kSilent;
            for (const hosts::ToneChange& c : changes) {
                if (c.tick > tick) break;
                tone = heard(c.divisor);
            }
            return tone;
        };
        // For a note from 100 with 18 + 18 ticks the samples are 100, 117, 118 and 135.
        // Subtracting 1 is sound because onStart has ruled out notes without a sounding part.
        for (const Started& s : started_) {
            // Sample the start, the last sounding tick and the silent part.
            require(toneAt(s.tick) == heard(s.note.divisor),
                    [&] { return "tone at the start of " + noteText(s.note); });
            require(toneAt(s.tick + s.note.soundTicks - 1) == heard(s.note.divisor),
                    [&] { return "tone cut short in " + noteText(s.note); });
            if (s.note.silentTicks > 0) {
                require(toneAt(s.tick + s.note.soundTicks) == kSilent,
                        [&] { return "no silence after " + noteText(s.note); });
                require(toneAt(end(s) - 1) == kSilent, [&] { return "silence cut short after " + noteText(s.note); });
            }
        }
        if (!started_.empty()) require(toneAt(host_.lastTick() + 1) == kSilent, "the speaker sounds on at the end");
    }

    WatchingHost& host_;
    media::MusicPlayer& player_;
    // Grows over all strings; started_ matches it note for note from the front, and the rest is
    // what still waits.
    std::vector<media::QueuedNote> parsed_;
    std::vector<Started> started_;
    std::optional<uint64_t> playingSince_;
    bool startedThisTick_ = false;
};

}  // namespace music

// Input: for each string a control byte (how much time passes after it),
// then its characters up to a 0 byte.
inline void checkMusic(const uint8_t* data, size_t size) {
    music::WatchingHost host;
    // A bound on virtual time keeps one input short whatever its tempo.
    host.setTimeLimit(3600 * media::kPitHz);
    media::MusicPlayer player(host);
    music::Watch watch(host, player);
    Bytes in(data, size);
    try {
        while (!in.empty()) {
            const uint8_t control = in.byte();
            std::string text;
            while (!in.empty()) {
                const uint8_t c = in.byte();
                // The 0 byte is consumed but not part of the string. A last string without one is
                // played all the same.
                if (c == 0) break;
                text += static_cast<char>(c);
            }
            watch.play(text);
            // The remainder picks the kind of pause and the whole byte its length: 5 passes 5
            // ticks, 6 passes 40 * 6 = 240, 7 passes 5000 and 8 passes none.
            switch (control % 4) {
                case 0: break;                                      // the next string at once
                case 1: watch.pass(control); break;                 // a little later
                case 2: watch.pass(uint64_t{40} * control); break;  // maybe after the player fell idle or off
                default: watch.pass(5000); break;
            }
        }
        watch.finish();
    } catch (const media::HostShutdown&) {
        // Only inputs that play for an hour of virtual time get here.
    }
}

}  // namespace fuzzcheck
