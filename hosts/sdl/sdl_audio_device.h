#pragma once
// The desktop's audio device, from opening to closing: the device that
// plays the speaker's samples, opened once the first picture is out, closed
// again once the player has been off a while (a device kept open plays
// silence and wakes its thread for every buffer), and never opened on a
// driver that keeps no time.

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace hosts {

class SdlAudioDevice {
public:
    // Runs on SDL's audio thread for each buffer of mono samples.
    using Fill = std::function<void(int16_t* samples, size_t count)>;

    // With `unpacedKeepsTime` the dummy and disk drivers count as clocks
    // too (they play as fast as they are fed).
    SdlAudioDevice(bool unpacedKeepsTime, Fill fill) : unpacedKeepsTime_(unpacedKeepsTime), fill_(std::move(fill)) {}
    ~SdlAudioDevice() { close(); }
    // SDL's audio thread calls back into this object.
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
    SdlAudioDevice(SdlAudioDevice&&) = delete;
    SdlAudioDevice& operator=(SdlAudioDevice&&) = delete;

    // Opens the device and starts it playing, the player counting as off
    // from `clock`; on failure returns why and leaves SDL's audio shut.
    std::string open(uint64_t clock);
    // On the game thread, never while a fill may be waiting for something
    // the caller holds: closing waits for the audio thread.
    void close();
    bool isOpen() const { return device_ != 0; }
    // Whether an SDL_AUDIODEVICEREMOVED event is about this device.
    bool isDevice(const SDL_AudioDeviceEvent& event) const {
        return device_ != 0 && event.iscapture == 0 && event.which == device_;
    }

    // The player went off at `clock` (from any thread).
    void playerOff(uint64_t clock) { playerOffAt_ = clock; }
    // How long an open device with the player off is kept, in milliseconds
    // from `clock`; INT32_MAX while there is nothing to close.
    int millisecondsUntilIdleClose(uint64_t clock, bool playing) const;
    void closeIfIdle(uint64_t clock, bool playing) {
        if (millisecondsUntilIdleClose(clock, playing) == 0) close();
    }

private:
    std::string openDevice();
    static void SDLCALL callback(void* self, Uint8* stream, int length);

    const bool unpacedKeepsTime_;
    const Fill fill_;
    SDL_AudioDeviceID device_ = 0;
    std::atomic<uint64_t> playerOffAt_{0};
};

}  // namespace hosts
