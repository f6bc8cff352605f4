#include "media/input/keyboard.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "media/host.h"
#include "media/input/break_request.h"
#include "media/service_error.h"

namespace media {

namespace keys {
std::string chr(int code) {
    if (code < 0 || code > 255) throw ServiceError(kIllegalFunctionCall);
    return std::string(1, static_cast<char>(code));
}
}  // namespace keys

namespace {

constexpr double kLongestPauseSeconds = 86'400.0;
constexpr double kSystemTicksPerSecond = static_cast<double>(kPitHz) / kClocksPerSystemTick;

std::string keyText(Keystroke key) {
    if (key.character != 0) return std::string(1, static_cast<char>(key.character));
    return std::string{'\0', static_cast<char>(key.scan)};
}

std::string keyTrace(const std::string& text) {
    std::string line = "key ";
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0) line += ',';
        line += std::to_string(static_cast<unsigned char>(text[i]));
    }
    return line;
}

std::string pauseTrace(double n) {
    if (n == std::floor(n) && std::fabs(n) < 1e15) return "pause " + std::to_string(static_cast<long long>(n));
    std::string text = std::to_string(n);
    while (!text.empty() && text.back() == '0') text.pop_back();
    return "pause " + text;
}

// The low 16 bits of the BIOS tick count, the only part a pause watches.
uint16_t tickCountLow(Host& host) { return static_cast<uint16_t>(host.now() / kClocksPerSystemTick); }

}  // namespace

Keyboard::Keyboard(Host& host) : host_(host) {}

std::string Keyboard::pollKey() {
    if (!host_.keyWaiting()) {
        // An empty poll returns at once; the host uses the moment to let time
        // (or, on a real machine, the event loop) move on.
        host_.idle();
        return {};
    }
    honourBreakRequest(host_);
    std::string text = keyText(host_.takeKey());
    if (host_.tracing()) host_.trace(keyTrace(text));
    return text;
}

void Keyboard::waitAnyKey() {
    while (pollKey().empty()) {
    }
}

void Keyboard::pauseSeconds(double n) {
    if (host_.tracing()) host_.trace(pauseTrace(n));
    // Written so that NaN fails the test too.
    if (!(n >= 0.0 && n <= kLongestPauseSeconds)) throw ServiceError(kIllegalFunctionCall);
    // nearbyint rounds halves to even under the default rounding mode.
    auto ticks = static_cast<uint32_t>(std::nearbyint(n * kSystemTicksPerSecond));
    while (ticks > 0) {
        const uint16_t seen = tickCountLow(host_);
        while (tickCountLow(host_) == seen) {
            const uint64_t nextTick = (host_.now() / kClocksPerSystemTick + 1) * kClocksPerSystemTick;
            host_.wait(nextTick);
        }
        --ticks;
    }
}

}  // namespace media
