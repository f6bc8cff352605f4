#include "setup/key_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace setup {
namespace {

constexpr unsigned char kEscape = 0x1b;
// A terminal sends the bytes of one key together; a byte that comes later
// than this after an Escape is a key of its own.
constexpr int kSequenceGapMs = 30;
constexpr int kForever = -1;

enum class Read { Byte, Timeout, End };

Read nextByte(const TerminalSession& terminal, int timeoutMs, unsigned char& byte) {
    for (;;) {
        terminal.checkBreak();
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal.breakFd(), POLLIN, 0}};
        const int ready = poll(fds, terminal.breakFd() >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Read::End;
        }
        if (ready == 0) return Read::Timeout;
        if (fds[1].revents != 0) continue;  // the break check above acts on it
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        // Ctrl+C and a key typed right after it can wake poll() together;
        // the break handler has run by now, and the key is to be dropped.
        terminal.checkBreak();
        if (got == 1) return Read::Byte;
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return Read::End;
    }
}

bool isCsiParameterOrIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x3f; }
bool isCsiFinal(unsigned char b) { return b >= 0x40 && b <= 0x7e; }

// Called after an Escape byte: swallows the rest of the key's sequence.
// CSI (Escape [ ... final), SS3 (Escape O x), the Linux console's function
// keys (Escape [ [ x) and Alt+key (Escape x) all go whole; an Escape alone
// is the Escape key, ignored too. Returns false at the end of the input.
bool skipEscapeSequence(const TerminalSession& terminal) {
    unsigned char b = 0;
    for (;;) {
        Read r = nextByte(terminal, kSequenceGapMs, b);
        if (r != Read::Byte) return r != Read::End;
        if (b == kEscape) continue;  // Alt+Escape, or Alt with a sequence key
        if (b == 'O') {
            r = nextByte(terminal, kSequenceGapMs, b);
            return r != Read::End;
        }
        if (b != '[') return true;  // Alt+key
        r = nextByte(terminal, kSequenceGapMs, b);
        if (r != Read::Byte) return r != Read::End;
        if (b == '[') return nextByte(terminal, kSequenceGapMs, b) != Read::End;
        while (isCsiParameterOrIntermediate(b)) {
            r = nextByte(terminal, kSequenceGapMs, b);
            if (r != Read::Byte) return r != Read::End;
        }
        if (isCsiFinal(b)) return true;
        if (b != kEscape) return true;  // a stray byte ends a broken sequence
    }
}

}  // namespace

std::optional<char> readChoice(const TerminalSession& terminal) {
    for (;;) {
        unsigned char b = 0;
        if (nextByte(terminal, kForever, b) == Read::End) return std::nullopt;
        if (b == '1' || b == '0') return static_cast<char>(b);
        if (b == kEscape && !skipEscapeSequence(terminal)) return std::nullopt;
    }
}

}  // namespace setup
