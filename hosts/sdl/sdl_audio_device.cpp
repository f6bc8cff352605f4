#include "hosts/sdl/sdl_audio_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "media/pit_clock.h"
#include "media/sound/speaker_stream.h"

namespace hosts {

namespace {

constexpr int kAudioBufferSamples = 512;
constexpr uint64_t kIdleCloseDelayClocks = 3 * media::kPitHz;

// The sound libraries beneath SDL (ALSA above all) print their own
// diagnostics to standard error when a machine has no sound device. The game
// says what happened in one line of its own, so their output is held back
// while the device is opened.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
    // Standard error is put back once, by the one object that holds the copy.
    QuietStandardError(QuietStandardError&& other) noexcept : saved_(std::exchange(other.saved_, -1)) {}
    QuietStandardError& operator=(QuietStandardError&&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

std::string SdlAudioDevice::open(uint64_t clock) {
    std::string reason;
    {
        QuietStandardError quiet;
        reason = openDevice();
    }
    if (device_ != 0) {
        playerOffAt_ = clock;
        SDL_PauseAudioDevice(device_, 0);
        return {};
    }
    // The audio subsystem would keep a thread looking for devices.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
}

// Opens the device into device_; on failure returns why.
std::string SdlAudioDevice::openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    if (const char* driver = SDL_GetCurrentAudioDriver();
        !unpacedKeepsTime_ && driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0)) {
        // These drivers are not paced by any real device, so their sample
        // count is no clock.
        return std::string("the ") + driver + " audio driver does not keep time";
    }
    SDL_AudioSpec want{};
    want.freq = media::SpeakerStream::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioBufferSamples;
    want.callback = callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    return device_ != 0 ? std::string() : std::string(SDL_GetError());
}

void SdlAudioDevice::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioDevice::millisecondsUntilIdleClose(uint64_t clock, bool playing) const {
    if (device_ == 0 || playing) return INT32_MAX;
    const uint64_t closeAt = playerOffAt_ + kIdleCloseDelayClocks;
    if (clock >= closeAt) return 0;
    return static_cast<int>(
        std::min<uint64_t>(INT32_MAX, ((closeAt - clock) * 1000 + media::kPitHz - 1) / media::kPitHz));
}

void SDLCALL SdlAudioDevice::callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudioDevice*>(self)->fill_(reinterpret_cast<int16_t*>(stream),
                                              static_cast<size_t>(length) / sizeof(int16_t));
}

}  // namespace hosts
