#include "hosts/web/web_host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "hosts/web/web_keyboard.h"
#include "hosts/web/web_page.h"
#include "media/display/render.h"
#include "media/framebuffer.h"
#include "media/sound/speaker_stream.h"

namespace hosts::web {

namespace {

// The canvas is drawn at most once per display refresh; the browser shows
// it when the game next yields.
constexpr uint64_t kRefreshClocks = media::kPitHz / 60;
// Samples rendered and handed over in one piece at most.
constexpr size_t kChunkSamples = 4096;
constexpr int kExitAfterBreak = 255;
// A poll that finds no key yields this long at most (a key ends it at once,
// a sound tick or a picture due sooner): no loop of the game waits on empty
// polls for time to pass, so a tab idling in the menu wakes only ten times a
// second.
constexpr uint64_t kIdleClocks = media::kPitHz / 10;

class WebHost final : public media::Host {
public:
    WebHost(bool audio, int sampleRate);
    // The tick gate points back at this object.
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;
    WebHost(WebHost&&) = delete;
    WebHost& operator=(WebHost&&) = delete;
    ~WebHost() override = default;

    bool keyWaiting() override;
    media::Keystroke takeKey() override;
    bool breakRequested() override { return keyboard_.breakRequested(); }
    void clearBreakRequest() override { keyboard_.clearBreakRequest(); }
    uint64_t now() override;
    void idle() override;
    void wait(uint64_t deadline) override;
    void setSoundTickHandler(media::SoundTickHandler* handler) override { handler_ = handler; }
    void startSoundTicks() override;
    void stopSoundTicks() override;
    void setTone(uint16_t divisor) override;
    // One thread: the ticks run on the game's own, inside its polls and waits.
    void lockSound() override {}
    void unlockSound() override {}
    void framebufferChanged(const media::Framebuffer& fb) override;
    void wantPointer() override { pointerWanted_ = true; }
    bool takePointerEvent(media::PointerEvent& event) override;
    bool tracing() const override { return debug_; }
    void trace(std::string_view line) override;

    void present(const media::Framebuffer& fb);

private:
    // Forwards the stream's ticks to the handler while the tick source runs.
    struct TickGate : media::SoundTickHandler {
        WebHost* host = nullptr;
        void onSoundTick() override { host->deliverTick(); }
    };

    void deliverTick();
    void pumpInput();
    // Runs the stream up to the audio clock; with `oneTick`, only up to and
    // including the next sound tick due.
    void pumpSound(bool oneTick = false);
    uint64_t audioPosition() const;
    void handOver(uint64_t start, size_t count);
    void flushSamples();
    void presentIfDue();
    bool framebufferDirty() const;
    // Yields until something can have changed: a key (the page ends the wait
    // early), the next sound tick, a picture due, or the caller's deadline.
    void sleepUntilNext(uint64_t deadline, bool settled);
    // Every yield goes through here, so the host knows when it last gave
    // the browser its turn.
    void yieldToBrowser(int milliseconds);

    const double startMs_;
    const bool audio_;
    media::SpeakerStream stream_;
    uint64_t position_;  // samples of the stream rendered (or skipped) so far
    std::vector<int16_t> samples_ = std::vector<int16_t>(kChunkSamples);
    std::vector<int16_t> pending_;  // rendered, not yet handed over
    uint64_t pendingStart_ = 0;
    bool silent_ = true;

    WebKeyboard keyboard_;
    std::array<char, 64> code_{};
    std::array<char, 64> key_{};
    bool pointerWanted_ = false;
    std::deque<media::PointerEvent> pointer_;

    media::SoundTickHandler* handler_ = nullptr;
    TickGate gate_;
    bool ticking_ = false;
    uint64_t ticksDelivered_ = 0;
    uint64_t ticksSeen_ = 0;

    const media::Framebuffer* framebuffer_ = nullptr;
    const media::Framebuffer* shown_ = nullptr;
    uint64_t shownVersion_ = 0;
    uint64_t lastPresent_ = 0;
    uint64_t lastYield_ = 0;
    std::vector<uint8_t> rgba_;

    const bool debug_;
};

WebHost::WebHost(bool audio, int sampleRate)
    : startMs_(qr_now_ms()), audio_(audio), stream_(sampleRate), position_(audioPosition()), debug_(qr_debug() != 0) {
    gate_.host = this;
}

// --- keyboard ------------------------------------------------------------

void WebHost::pumpInput() {
    for (;;) {
        const int flags =
            qr_next_key(code_.data(), static_cast<int>(code_.size()), key_.data(), static_cast<int>(key_.size()));
        if (flags == 0) break;
        keyboard_.keyDown(code_.data(), static_cast<unsigned>(flags - 256), key_.data());
    }
    // The page gives the pointer in picture pixels already; it knows how
    // the canvas is scaled.
    constexpr size_t kPointerQueueSize = 256;
    std::array<int, 4> e{};
    while (pointerWanted_ && qr_next_pointer(e.data()) != 0) {
        if (e[0] < 0 || e[0] > 2 || pointer_.size() >= kPointerQueueSize) continue;
        const auto button = e[3] == 1   ? media::PointerButton::Left
                            : e[3] == 2 ? media::PointerButton::Right
                                        : media::PointerButton::Neither;
        pointer_.push_back(media::PointerEvent{static_cast<media::PointerEvent::Kind>(e[0]), e[1], e[2], button});
    }
}

bool WebHost::takePointerEvent(media::PointerEvent& event) {
    if (pointer_.empty()) return false;
    event = pointer_.front();
    pointer_.pop_front();
    return true;
}

bool WebHost::keyWaiting() {
    pumpInput();
    pumpSound();
    presentIfDue();
    return keyboard_.waiting();
}

media::Keystroke WebHost::takeKey() { return keyboard_.take(); }

// --- time ------------------------------------------------------------------

uint64_t WebHost::now() {
    const double ms = std::max(0.0, qr_now_ms() - startMs_);
    return static_cast<uint64_t>(ms * (static_cast<double>(media::kPitHz) / 1000.0));
}

void WebHost::idle() {
    pumpInput();
    pumpSound();
    presentIfDue();
    if (keyboard_.waiting()) return;
    sleepUntilNext(now() + kIdleClocks, true);
    pumpInput();
    pumpSound();
}

// The ticks due are handed out one per call: the caller re-checks its
// condition after each (a place in the note queue, say) and acts on it before
// the next, as it would beside an audio thread, even when the browser woke
// it late and many ticks fell due at once.
void WebHost::wait(uint64_t deadline) {
    pumpInput();
    pumpSound(true);
    presentIfDue();
    if (ticksDelivered_ == ticksSeen_ && now() < deadline) {
        sleepUntilNext(deadline, false);
        pumpInput();
        pumpSound(true);
    } else if (now() - lastYield_ >= kRefreshClocks) {
        // A caller that works on between waits that are already due (the
        // editor's search in slices) still lets the browser take events
        // and paint once a refresh: nothing else runs while it works.
        if (debug_) {
            qr_status(static_cast<int>(keyboard_.size()), (framebufferDirty() ? 2 : 0) | (ticking_ ? 4 : 0));
        }
        flushSamples();
        yieldToBrowser(0);
        pumpInput();
    }
    ticksSeen_ = ticksDelivered_;
}

void WebHost::yieldToBrowser(int milliseconds) {
    qr_sleep(milliseconds);
    lastYield_ = now();
}

void WebHost::sleepUntilNext(uint64_t deadline, bool settled) {
    int64_t ms = -1;
    auto sooner = [&ms](int64_t candidate) { ms = ms < 0 ? candidate : std::min(ms, candidate); };
    if (deadline != media::kNoDeadline) {
        const uint64_t clock = now();
        sooner(clock >= deadline
                   ? 0
                   : static_cast<int64_t>(((deadline - clock) * 1000 + media::kPitHz - 1) / media::kPitHz));
    }
    if (ticking_) {
        const auto samples = static_cast<int64_t>(stream_.samplesToNextTick());
        sooner((samples * 1000 + stream_.sampleRate() - 1) / stream_.sampleRate());
    }
    const bool dirty = framebufferDirty();
    if (dirty) {
        const uint64_t since = now() - lastPresent_;
        sooner(since >= kRefreshClocks ? 0
                                       : static_cast<int64_t>(((kRefreshClocks - since) * 1000) / media::kPitHz + 1));
    }
    if (debug_) {
        qr_status(static_cast<int>(keyboard_.size()), (settled ? 1 : 0) | (dirty ? 2 : 0) | (ticking_ ? 4 : 0));
    }
    flushSamples();
    yieldToBrowser(static_cast<int>(std::min<int64_t>(ms, INT32_MAX)));
}

// --- sound -----------------------------------------------------------------

uint64_t WebHost::audioPosition() const {
    const double position = qr_sample_position();
    return position > 0 ? static_cast<uint64_t>(position) : 0;
}

// Renders the stream up to where the audio clock stands, running the sound
// ticks that fall within it in order; what sounds goes to the audio side,
// stamped with its first sample, and plays one hand-over later.
void WebHost::pumpSound(bool oneTick) {
    uint64_t target = audioPosition();
    if (target <= position_) return;
    if (!ticking_ && silent_) {
        flushSamples();
        position_ = target;  // nothing sounds and nothing counts
        return;
    }
    while (position_ < target) {
        auto count = static_cast<size_t>(std::min<uint64_t>(target - position_, kChunkSamples));
        if (oneTick) count = std::min(count, stream_.samplesToNextTick());
        const uint64_t start = position_;
        const uint64_t ticksBefore = stream_.ticks();
        stream_.fill(samples_.data(), count, &gate_);
        position_ += count;
        if (oneTick && stream_.ticks() != ticksBefore) target = position_;  // the tick is out: stop here
        if (audio_) handOver(start, count);
    }
}

// Samples go to the audio side in pieces of some length (a piece per tick
// would make hundreds of sources a second), and before every yield.
void WebHost::handOver(uint64_t start, size_t count) {
    if (pending_.empty()) pendingStart_ = start;
    pending_.insert(pending_.end(), samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count));
    if (pending_.size() >= kChunkSamples) flushSamples();
}

void WebHost::flushSamples() {
    // Silence is the absence of samples.
    const bool sounding = std::any_of(pending_.begin(), pending_.end(), [](int16_t s) { return s != 0; });
    if (sounding)
        qr_play_samples(pending_.data(), static_cast<int>(pending_.size()), static_cast<double>(pendingStart_));
    pending_.clear();
}

void WebHost::deliverTick() {
    if (!ticking_ || !handler_) return;
    handler_->onSoundTick();
    ++ticksDelivered_;
}

void WebHost::startSoundTicks() {
    ticking_ = true;
    qr_audio_clock_needed(1);
    if (debug_) qr_sound_ticks(1, static_cast<double>(stream_.ticks()));
}

void WebHost::stopSoundTicks() {
    ticking_ = false;
    qr_audio_clock_needed(0);
    if (debug_) qr_sound_ticks(0, static_cast<double>(stream_.ticks()));
}

void WebHost::setTone(uint16_t divisor) {
    stream_.setTone(divisor);
    silent_ = divisor <= media::kSilentDivisor;
    if (debug_) qr_tone(static_cast<double>(stream_.ticks()), divisor);
}

void WebHost::trace(std::string_view line) {
    if (debug_) qr_trace(std::string(line).c_str());
}

// --- display -----------------------------------------------------------------

void WebHost::framebufferChanged(const media::Framebuffer& fb) {
    framebuffer_ = &fb;
    // The browser paints only when the game yields: during a long stretch of
    // work (the start-up reading the pictures) the screen is shown once per
    // refresh as it goes, and the first one at once.
    if (shown_ == nullptr || now() - lastPresent_ >= kRefreshClocks) {
        presentIfDue();
        yieldToBrowser(0);
    }
}

bool WebHost::framebufferDirty() const {
    return framebuffer_ && (framebuffer_ != shown_ || framebuffer_->version != shownVersion_);
}

void WebHost::presentIfDue() {
    if (!framebufferDirty()) return;
    if (shown_ != nullptr && now() - lastPresent_ < kRefreshClocks) return;
    present(*framebuffer_);
    shown_ = framebuffer_;
    shownVersion_ = framebuffer_->version;
}

void WebHost::present(const media::Framebuffer& fb) {
    const media::RgbImage image = media::renderFramebuffer(fb);
    rgba_.resize(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t rgb = image.pixels[i];
        rgba_[4 * i] = static_cast<uint8_t>(rgb >> 16);
        rgba_[4 * i + 1] = static_cast<uint8_t>(rgb >> 8);
        rgba_[4 * i + 2] = static_cast<uint8_t>(rgb);
        rgba_[4 * i + 3] = 0xFF;
    }
    qr_present(rgba_.data(), image.width, image.height);
    lastPresent_ = now();
}

}  // namespace

std::unique_ptr<media::Host> createWebHost() {
    qr_wait_for_start();
    return std::make_unique<WebHost>(qr_has_audio() != 0, qr_sample_rate());
}

void finishWebRun(media::Host& host, const media::Framebuffer& fb, int exitCode, const std::string& failedFile) {
    // After a break nothing more is drawn: the canvas keeps what it showed.
    if (exitCode != kExitAfterBreak) static_cast<WebHost&>(host).present(fb);
    qr_finished(exitCode, failedFile.c_str());
}

}  // namespace hosts::web
