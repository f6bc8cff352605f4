#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "hosts/sdl/sdl_audio_device.h"
#include "hosts/sdl/sdl_clock_ticks.h"
#include "hosts/sdl/sdl_display_loss.h"
#include "hosts/sdl/sdl_gamepads.h"
#include "hosts/sdl/sdl_keyboard.h"
#include "hosts/sdl/sdl_video.h"
#include "hosts/sdl/sdl_window_icon.h"
#include "media/sound/speaker_stream.h"

namespace hosts {

namespace {

// SDL's event wait sleeps on through a signal, so no sleep is longer than
// this: SIGINT and SIGTERM are noticed within it. Anything else that can
// happen wakes the wait itself (an event, a tick) or sets its length.
constexpr int kLongestSleepMilliseconds = 250;
// SDL's event queue has no descriptor to poll together with a file, so a
// read that waits looks at the window's events between slices this long.
constexpr int kFileWaitSliceMilliseconds = 50;

volatile std::sig_atomic_t gSignal = 0;

extern "C" void onTerminatingSignal(int signal) { gSignal = signal; }

bool startVideo(std::string& error);
void endOnDisplayLoss();

class SdlHost final : public media::Host {
public:
    explicit SdlHost(bool unpacedAudioKeepsTime)
        : audio_(unpacedAudioKeepsTime, [this](int16_t* samples, size_t count) { fillAudio(samples, count); }) {}
    ~SdlHost() override;
    // The audio callback and the tick gate hold on to this object.
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;
    SdlHost(SdlHost&&) = delete;
    SdlHost& operator=(SdlHost&&) = delete;

    bool open(std::string& error);
    // The speaker off and the sound ticks stopped, for an end without the
    // destructor, from any thread.
    void silenceForGood();
    const media::Framebuffer* screen() const { return framebuffer_; }
    // Before open(): the window's name.
    void setWindowTitle(const char* title) { windowTitle_ = title; }

    bool keyWaiting() override;
    media::Keystroke takeKey() override;
    bool breakRequested() override { return keyboard_.breakRequested(); }
    void clearBreakRequest() override { keyboard_.clearBreakRequest(); }
    uint64_t now() override;
    void idle() override;
    void wait(uint64_t deadline) override;
    void setSoundTickHandler(media::SoundTickHandler* handler) override;
    void startSoundTicks() override;
    void stopSoundTicks() override;
    void setTone(uint16_t divisor) override {
        if (speaker_) speaker_->setTone(divisor);
    }
    void lockSound() override {
        soundMutex_.lock();
        ++soundLockDepth_;
    }
    void unlockSound() override;
    void framebufferChanged(const media::Framebuffer& fb) override;
    void waitUntilReadable(int fd) override;
    void wantPointer() override { pointerWanted_ = true; }
    void presentWholeFrames() override { wholeFrames_ = true; }
    bool takePointerEvent(media::PointerEvent& event) override;

private:
    // Forwards the stream's ticks to the handler while the tick source runs.
    struct TickGate : media::SoundTickHandler {
        SdlHost* host = nullptr;
        void onSoundTick() override { host->deliverTick(); }
    };

    void openSound();
    void useClockTicks(const std::string& reason);
    void fillAudio(int16_t* samples, size_t count);
    void deliverTick();
    void wakeWaiter();

    void pumpEvents(int timeoutMilliseconds);
    void lookAtGamepads();
    void sleepUntilSomethingHappens(int limitMilliseconds);
    void handle(const SDL_Event& event);
    void handlePointer(media::PointerEvent::Kind kind, int windowX, int windowY, uint8_t sdlButton);
    void checkShutdown();

    bool framebufferDirty() const;
    void presentIfDue();
    void present();
    int millisecondsUntilPresentDue();

    bool sdlStarted_ = false;
    uint64_t startCounter_ = 0;
    uint64_t counterHz_ = 1;
    std::unique_ptr<SdlVideo> video_;
    uint64_t refreshClocks_ = media::kPitHz / 60;

    const char* windowTitle_ = SdlVideo::kTitle;
    SdlKeyboard keyboard_;
    bool pointerWanted_ = false;
    std::deque<media::PointerEvent> pointer_;
    // Started at the first look for input, not before the window is shown.
    std::unique_ptr<SdlGamepads> gamepads_;
    bool gamepadsTried_ = false;
    std::vector<media::Keystroke> padStrokes_;
    int shutdownCode_ = -1;

    const media::Framebuffer* framebuffer_ = nullptr;
    const media::Framebuffer* shown_ = nullptr;
    uint64_t shownVersion_ = 0;
    uint64_t lastPresent_ = 0;
    // Presents at polls and waits only, paced by the last one that showed
    // something (see presentWholeFrames()).
    bool wholeFrames_ = false;

    std::recursive_mutex soundMutex_;
    media::SoundTickHandler* handler_ = nullptr;
    std::atomic<bool> ticking_{false};
    std::atomic<bool> silenced_{false};  // for good: the display went away
    std::atomic<uint64_t> ticksDelivered_{0};
    uint64_t ticksSeen_ = 0;  // what the game thread last looked at
    std::atomic<bool> waiterWants_{false};
    uint32_t wakeEvent_ = 0;
    TickGate gate_;
    // Made with the first audio device: its wave tables take a while to build.
    std::unique_ptr<media::SpeakerStream> speaker_;
    bool soundChecked_ = false;  // the audio device was tried once
    // The game thread's hold on the sound lock, and a device to open once it
    // lets go: SDL holds the device's own lock around the callback, which
    // takes ours, so ours is never held while SDL's is taken.
    int soundLockDepth_ = 0;
    bool openSoundPending_ = false;
    SdlAudioDevice audio_;
    std::unique_ptr<ClockTickSource> clockTicks_;

    struct sigaction oldInterrupt_ {};
    struct sigaction oldTerminate_ {};
};

// The open host, for the display connection's handler.
SdlHost* gDisplayHost = nullptr;
DisplayLostHandler gOnDisplayLost = nullptr;

SdlHost::~SdlHost() {
    if (gDisplayHost == this) gDisplayHost = nullptr;
    clockTicks_.reset();
    audio_.close();
    gamepads_.reset();
    video_.reset();
    if (sdlStarted_) SDL_Quit();
    sigaction(SIGINT, &oldInterrupt_, nullptr);
    sigaction(SIGTERM, &oldTerminate_, nullptr);
}

bool SdlHost::open(std::string& error) {
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInterrupt_);
    sigaction(SIGTERM, &action, &oldTerminate_);

    // Before SDL's first X call: a display lost while the window opens ends
    // the game like one lost later. SDL puts back, as its video ends, the
    // error handler it found at its start; installed first, ours is then
    // still in force when SDL closes its last connection to the server.
    gDisplayHost = this;
    watchX11DisplayConnection(endOnDisplayLoss);
    if (!startVideo(error)) return false;
    sdlStarted_ = true;
    startCounter_ = SDL_GetPerformanceCounter();
    counterHz_ = SDL_GetPerformanceFrequency();
    video_ = std::make_unique<SdlVideo>();
    if (!video_->open(error, windowTitle_)) return false;
    refreshClocks_ = video_->refreshClocks();
    wakeEvent_ = SDL_RegisterEvents(1);
    gate_.host = this;
    // The audio device opens after the first picture is shown.
    return true;
}

// SDL would fall back to drivers that show nothing (offscreen, dummy) when
// no display is reachable; only a real display will do, unless the user
// names a driver.
void setHints() {
    // SIGINT and SIGTERM are ours: they end the run with their own exit codes.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, SdlVideo::kTitle);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, SdlVideo::kTitle);
    setWindowClass();
}

bool startVideo(std::string& error) {
    setHints();
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        error = std::string("cannot open a window with the video driver '") + chosen + "' (" + SDL_GetError() + ")";
        return false;
    }
    std::string tried;
    const struct {
        const char* driver;
        const char* variable;
    } displays[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
    for (const auto& d : displays) {
        const char* where = SDL_getenv(d.variable);
        if (!where || !*where) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, d.driver);
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        tried += std::string(tried.empty() ? "" : "; ") + d.driver + " at " + where + ": " + SDL_GetError();
        SDL_Quit();  // which forgets the hints
        setHints();
    }
    error = tried.empty() ? "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"
                          : "no display to open the window on (" + tried + ")";
    return false;
}

// --- sound -----------------------------------------------------------------

// Opens the audio device, or falls back to the clock's ticks for good.
// Called on the game thread; with the sound lock held when a note starts.
void SdlHost::openSound() {
    soundChecked_ = true;
    if (audio_.isOpen() || clockTicks_) return;
    if (!speaker_) speaker_ = std::make_unique<media::SpeakerStream>();
    const std::string reason = audio_.open(now());
    if (!audio_.isOpen()) useClockTicks(reason);
}

void SdlHost::useClockTicks(const std::string& reason) {
    std::fprintf(stderr, "spiel: no sound (%s); the game runs silently\n", reason.c_str());
    clockTicks_ = std::make_unique<ClockTickSource>([this] { return now(); }, [this] { deliverTick(); });
    if (ticking_) clockTicks_->start();
}

// On SDL's audio thread.
void SdlHost::fillAudio(int16_t* samples, size_t count) {
    if (silenced_) {
        std::fill_n(samples, count, int16_t{0});
        return;
    }
    const uint64_t before = ticksDelivered_;
    {
        std::lock_guard lock(soundMutex_);
        speaker_->fill(samples, count, &gate_);
    }
    if (ticksDelivered_ != before) wakeWaiter();
}

// Runs on the tick source's thread.
void SdlHost::deliverTick() {
    {
        std::lock_guard lock(soundMutex_);
        if (!ticking_ || !handler_) return;
        handler_->onSoundTick();
        ++ticksDelivered_;
    }
    // The audio callback wakes once per buffer; the clock source per tick.
    if (clockTicks_) wakeWaiter();
}

void SdlHost::wakeWaiter() {
    if (!waiterWants_.exchange(false)) return;
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

void SdlHost::setSoundTickHandler(media::SoundTickHandler* handler) {
    std::lock_guard lock(soundMutex_);
    handler_ = handler;
}

// With the sound lock held. A device closed while the player was off opens
// again as soon as the lock is let go, before the first note's tick, which
// is then its stream's first.
void SdlHost::startSoundTicks() {
    if (!audio_.isOpen() && !clockTicks_) openSoundPending_ = true;
    ticking_ = true;
    if (clockTicks_) clockTicks_->start();
}

// With the sound lock held, on the game thread or within a tick.
void SdlHost::stopSoundTicks() {
    ticking_ = false;
    audio_.playerOff(now());
    if (clockTicks_) clockTicks_->stop();
}

void SdlHost::unlockSound() {
    // The game looked at the sound state under the lock: a later wait need
    // only return for ticks after this point.
    ticksSeen_ = ticksDelivered_;
    const bool released = --soundLockDepth_ == 0;
    soundMutex_.unlock();
    if (released && openSoundPending_) {
        openSoundPending_ = false;
        openSound();
    }
}

// --- time ------------------------------------------------------------------

uint64_t SdlHost::now() {
    const uint64_t elapsed = SDL_GetPerformanceCounter() - startCounter_;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(elapsed) * media::kPitHz / counterHz_);
}

void SdlHost::idle() {
    checkShutdown();
    presentIfDue();
    lookAtGamepads();
    audio_.closeIfIdle(now(), ticking_);
    sleepUntilSomethingHappens(INT32_MAX);
    checkShutdown();
}

void SdlHost::wait(uint64_t deadline) {
    checkShutdown();
    presentIfDue();
    lookAtGamepads();
    audio_.closeIfIdle(now(), ticking_);
    const uint64_t clock = now();
    if (clock >= deadline || ticksDelivered_ != ticksSeen_) {
        // Something the caller has not seen yet: a tick since it last looked.
        ticksSeen_ = ticksDelivered_;
        pumpEvents(0);
        checkShutdown();
        return;
    }
    const uint64_t left = deadline - clock;
    const int milliseconds =
        static_cast<int>(std::min<uint64_t>(INT32_MAX, (left * 1000 + media::kPitHz - 1) / media::kPitHz));
    waiterWants_ = true;
    // A tick between the check above and the flag would wake nobody.
    if (ticksDelivered_ != ticksSeen_) {
        waiterWants_ = false;
    } else {
        sleepUntilSomethingHappens(milliseconds);
        waiterWants_ = false;
    }
    ticksSeen_ = ticksDelivered_;
    checkShutdown();
}

// Sleeps in the event wait until an event comes (a key, the window, a tick
// that wakes the waiter), the next frame is due, the idle audio device is to
// be closed, or `limitMilliseconds` have passed.
void SdlHost::sleepUntilSomethingHappens(int limitMilliseconds) {
    const int pads = gamepads_ ? gamepads_->millisecondsUntilDue(now()) : INT32_MAX;
    const int timeout = std::min({limitMilliseconds, kLongestSleepMilliseconds, millisecondsUntilPresentDue(),
                                  audio_.millisecondsUntilIdleClose(now(), ticking_), pads});
    pumpEvents(std::max(timeout, 0));
}

// --- keyboard and events -----------------------------------------------------

bool SdlHost::keyWaiting() {
    checkShutdown();
    pumpEvents(0);
    lookAtGamepads();
    presentIfDue();
    checkShutdown();
    return keyboard_.waiting();
}

media::Keystroke SdlHost::takeKey() { return keyboard_.take(); }

// Gamepads type into the same buffer as the keyboard.
void SdlHost::lookAtGamepads() {
    if (!gamepadsTried_) {
        gamepadsTried_ = true;
        auto pads = std::make_unique<SdlGamepads>();
        if (pads->start()) gamepads_ = std::move(pads);
    }
    if (!gamepads_) return;
    padStrokes_.clear();
    gamepads_->update(now(), padStrokes_);
    for (const media::Keystroke& key : padStrokes_) keyboard_.push(key);
}

void SdlHost::pumpEvents(int timeoutMilliseconds) {
    SDL_Event event;
    if (timeoutMilliseconds > 0) {
        // A wait that ran out found nothing: pumping the display connection
        // again at once would only cost another round of calls.
        if (!SDL_WaitEventTimeout(&event, timeoutMilliseconds)) return;
        handle(event);
    }
    while (SDL_PollEvent(&event)) handle(event);
}

void SdlHost::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            if (shutdownCode_ < 0) shutdownCode_ = kWindowClosedExitCode;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (shutdownCode_ < 0) shutdownCode_ = kWindowClosedExitCode;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: video_->redraw(); break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: refreshClocks_ = video_->refreshClocks(); break;
                default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET: video_->redraw(); break;
        case SDL_RENDER_DEVICE_RESET: video_->deviceReset(); break;
        case SDL_KEYDOWN:
            if (keyboard_.keyDown(event.key)) video_->toggleFullscreen();
            break;
        case SDL_TEXTINPUT: keyboard_.text(event.text.text); break;
        case SDL_MOUSEMOTION: handlePointer(media::PointerEvent::Kind::Move, event.motion.x, event.motion.y, 0); break;
        case SDL_MOUSEBUTTONDOWN:
            handlePointer(media::PointerEvent::Kind::Press, event.button.x, event.button.y, event.button.button);
            break;
        case SDL_MOUSEBUTTONUP:
            handlePointer(media::PointerEvent::Kind::Release, event.button.x, event.button.y, event.button.button);
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (audio_.isDevice(event.adevice)) {
                audio_.close();
                useClockTicks("the audio device went away");
            }
            break;
        default: break;
    }
}

// The pointer is looked at only for a program that asked for it. Moves in a
// row come as one, the last: the program wants where the pointer is, and a
// fast mouse would otherwise fill the queue between two polls.
void SdlHost::handlePointer(media::PointerEvent::Kind kind, int windowX, int windowY, uint8_t sdlButton) {
    if (!pointerWanted_ || !framebuffer_ || !framebuffer_->graphics) return;
    media::PointerEvent event{kind, 0, 0, media::PointerButton::Neither};
    if (kind != media::PointerEvent::Kind::Move) {
        if (sdlButton == SDL_BUTTON_LEFT) {
            event.button = media::PointerButton::Left;
        } else if (sdlButton == SDL_BUTTON_RIGHT) {
            event.button = media::PointerButton::Right;
        } else {
            return;
        }
    }
    video_->pictureAt(windowX, windowY, framebuffer_->width, framebuffer_->height, event.x, event.y);
    if (kind == media::PointerEvent::Kind::Move && !pointer_.empty() &&
        pointer_.back().kind == media::PointerEvent::Kind::Move) {
        pointer_.back() = event;
        return;
    }
    constexpr size_t kPointerQueueSize = 256;
    if (pointer_.size() < kPointerQueueSize) pointer_.push_back(event);
}

bool SdlHost::takePointerEvent(media::PointerEvent& event) {
    if (pointer_.empty()) return false;
    event = pointer_.front();
    pointer_.pop_front();
    return true;
}

// A signal cuts the poll short at once; a close is seen within a slice.
void SdlHost::waitUntilReadable(int fd) {
    for (;;) {
        checkShutdown();
        presentIfDue();
        pumpEvents(0);
        checkShutdown();
        pollfd file{fd, POLLIN, 0};
        const int ready = ::poll(&file, 1, kFileWaitSliceMilliseconds);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return;  // the read tells what it is
    }
}

void SdlHost::checkShutdown() {
    if (gSignal != 0 && shutdownCode_ < 0) {
        shutdownCode_ = gSignal == SIGINT ? kInterruptExitCode : kTerminateExitCode;
    }
    if (shutdownCode_ >= 0) throw media::HostShutdown{shutdownCode_};
}

// --- display -----------------------------------------------------------------

void SdlHost::framebufferChanged(const media::Framebuffer& fb) {
    framebuffer_ = &fb;
    // While a long drawing runs it is shown once per refresh, as it goes.
    // A close or a signal seen here ends the run at the next poll or wait:
    // drawing code (a constructor, say) need not expect the shutdown.
    if (!wholeFrames_ && millisecondsUntilPresentDue() == 0) {
        present();
        pumpEvents(0);
    }
}

bool SdlHost::framebufferDirty() const {
    return framebuffer_ && (framebuffer_ != shown_ || framebuffer_->version != shownVersion_);
}

int SdlHost::millisecondsUntilPresentDue() {
    if (!framebufferDirty()) return INT32_MAX;
    const uint64_t since = now() - lastPresent_;
    if (shown_ == nullptr || since >= refreshClocks_) return 0;
    return static_cast<int>(((refreshClocks_ - since) * 1000 + media::kPitHz - 1) / media::kPitHz);
}

void SdlHost::presentIfDue() {
    if (millisecondsUntilPresentDue() == 0) present();
}

void SdlHost::present() {
    const bool showed = video_->present(*framebuffer_);
    shown_ = framebuffer_;
    shownVersion_ = framebuffer_->version;
    // A frame drawn over with the same pixels reached no one's eyes: the
    // next one that changes something need not wait a refresh for it.
    if (showed || !wholeFrames_) lastPresent_ = now();
    // Once the first picture is out: the audio device and its wave tables
    // take a while, and the first tune only starts after this.
    if (!soundChecked_) openSound();
}

// Any thread may find the display gone, the audio and tick threads among
// them (their wake-up for the game thread goes through the display), and
// that thread may hold SDL's locks: so nothing here waits for another
// thread, and the devices close with the program.
void SdlHost::silenceForGood() {
    silenced_ = true;
    ticking_ = false;
}

// On the thread that found the connection broken, inside an SDL call that
// cannot go on; the program ends here. The first thread to get here ends
// it; another one that finds the loss meanwhile waits for that end.
void endOnDisplayLoss() {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) ::pause();
    }
    if (gDisplayHost != nullptr) gDisplayHost->silenceForGood();
    if (gOnDisplayLost != nullptr) gOnDisplayLost(gDisplayHost != nullptr ? gDisplayHost->screen() : nullptr);
    std::fputs("spiel: the connection to the display was lost\n", stderr);
    std::fflush(nullptr);
    std::_Exit(kDisplayLostExitCode);
}

}  // namespace

std::unique_ptr<media::Host> createSdlHost(std::string& error, DisplayLostHandler onDisplayLost,
                                           const char* windowTitle) {
    gOnDisplayLost = onDisplayLost;
    auto host = std::make_unique<SdlHost>(false);
    if (windowTitle != nullptr) host->setWindowTitle(windowTitle);
    if (!host->open(error)) return nullptr;
    return host;
}

std::unique_ptr<media::Host> createSdlHostWithAnyAudioDriver(std::string& error) {
    gOnDisplayLost = nullptr;
    auto host = std::make_unique<SdlHost>(true);
    if (!host->open(error)) return nullptr;
    return host;
}

}  // namespace hosts
