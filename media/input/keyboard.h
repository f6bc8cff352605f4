#pragma once
// Keyboard and timing: key texts by polling, a wait for any key, and pauses
// counted in system-clock ticks.

#include <string>

namespace media {

class Host;

// Key texts: empty (no key), one character code, or code 0 and a scan code.
namespace keys {
std::string chr(int code);
inline const std::string kEnter = std::string(1, '\x0d');
inline const std::string kEscape = std::string(1, '\x1b');
inline const std::string kUp = std::string("\0\x48", 2);
inline const std::string kDown = std::string("\0\x50", 2);
inline const std::string kLeft = std::string("\0\x4b", 2);
inline const std::string kRight = std::string("\0\x4d", 2);
}  // namespace keys

class Keyboard {
public:
    explicit Keyboard(Host& host);

    // The oldest waiting key as a key text, or the empty text. Never waits.
    std::string pollKey();
    // Polls until a key comes and throws it away.
    void waitAnyKey();
    // Waits round(n x 18.2065) system ticks; the keyboard is not consulted.
    // Error 5 for n outside 0..86,400.
    void pauseSeconds(double n);

private:
    Host& host_;
};

}  // namespace media
