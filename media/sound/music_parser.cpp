/*
 * Turns music text into calls of the queue callback, one per note or rest. The parser takes one
 * command letter at a time, and that command's handler reads its own sign, number and dots through
 * the shared reader. Octave, length, tempo and articulation go into the caller's state, where
 * later notes find them. The callback runs in mid-parse and may wait, as the player's does while
 * its queue is full, so playback can hold up parsing.
 */
#include "media/sound/music_parser.h"

#include <optional>

#include "media/service_error.h"

namespace media {

namespace {

constexpr int kShortestLength = 1;
constexpr int kLongestLength = 64;
constexpr int kLowestTempo = 32;
constexpr int kHighestTempo = 255;
constexpr int kHighestNoteNumber = 84;
// Digits beyond this cannot bring a number back into any range, so reading
// stops growing the value there instead of overflowing.
constexpr int kNumberCeiling = 100'000;

[[noreturn]] void fail() { throw ServiceError(kIllegalFunctionCall); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Carriage return is deliberately not a blank.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // The end reads as a NUL, which matches no sign or dot, so callers need no separate end test.
    char peek() const { return atEnd() ? '\0' : upper(text_[pos_]); }
    // Needs a character left: callers test atEnd or peek first, since nothing is checked here.
    char take() { return upper(text_[pos_++]); }
    void skipBlanks() {
        while (!atEnd() && isBlank(text_[pos_])) ++pos_;
    }

    // Blanks, then a run of digits if there is one.
    std::optional<int> number() {
        skipBlanks();
        if (atEnd() || !isDigit(text_[pos_])) return std::nullopt;
        int value = 0;
        while (!atEnd() && isDigit(text_[pos_])) {
            // Even at the ceiling the next step, 100,000 x 10 + 9, fits an int, however many
            // digits follow.
            value = std::min(kNumberCeiling, value * 10 + (text_[pos_] - '0'));
            ++pos_;
        }
        return value;
    }

    int numberIn(int low, int high) {
        std::optional<int> n = number();
        // A missing number fails like one out of range, so a bare L or T is an error.
        if (!n || *n < low || *n > high) fail();
        return *n;
    }

    // Dots, each of which may have blanks before it.
    int dots() {
        int count = 0;
        for (;;) {
            skipBlanks();
            if (peek() != '.') return count;
            ++pos_;
            ++count;
        }
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

int semitoneOfLetter(char letter) {
    // Semitones count from C, so A and B sit at the top of the octave. The index needs a capital A
    // to G.
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    return kSemitones[letter - 'A'];
}

// Sharps and flats stay within the letter's own octave and never land on
// the neighbouring letter's semitone, so E#, B#, F- and C- do not exist.
int applySign(char letter, char sign, int semitone) {
    // The refusals keep the result within 0..11, the indexes of kPitchTable: B# would give 12 and
    // C- would give -1.
    if (sign == '#' || sign == '+') {
        if (letter == 'E' || letter == 'B') fail();
        return semitone + 1;
    }
    if (letter == 'F' || letter == 'C') fail();
    return semitone - 1;
}

class Parser {
public:
    Parser(std::string_view text, MusicState& state, const std::function<void(const QueuedNote&)>& queue)
        : in_(text), state_(state), queue_(queue) {}

    void run() {
        for (;;) {
            in_.skipBlanks();
            if (in_.atEnd()) return;
            command(in_.take());
        }
    }

private:
    void command(char c) {
        switch (c) {
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G': note(c); break;
            case 'P': rest(); break;
            case 'N': numberedNote(); break;
            case 'L': state_.defaultLength = in_.numberIn(kShortestLength, kLongestLength); break;
            case 'O': state_.octave = in_.numberIn(0, kHighestOctave); break;
            case '>': state_.octave = std::min(kHighestOctave, state_.octave + 1); break;
            case '<': state_.octave = std::max(0, state_.octave - 1); break;
            case 'T': setTempo(in_.numberIn(kLowestTempo, kHighestTempo)); break;
            case 'M': mode(); break;
            case ',':
            case ';': break;
            // Stray digits end here too: in "C1 6" the C is queued with length 1, then the 6
            // fails.
            default: fail();
        }
    }

    void note(char letter) {
        int semitone = semitoneOfLetter(letter);
        in_.skipBlanks();
        const char sign = in_.peek();
        if (sign == '#' || sign == '+' || sign == '-') {
            in_.take();
            semitone = applySign(letter, sign, semitone);
        }
        const int length = ownLength();
        const int dotCount = in_.dots();
        // A in octave 4 gives 10847 >> 4 = 677. Even the smallest result, 9642 >> 6 = 150, stays
        // above kRestDivisor, so a note never turns into a rest.
        emit(static_cast<uint16_t>(kPitchTable[semitone] >> state_.octave), length, dotCount);
    }

    void rest() {
        const int length = ownLength();
        const int dotCount = in_.dots();
        emit(kRestDivisor, length, dotCount);
    }

    void numberedNote() {
        const int n = in_.numberIn(0, kHighestNoteNumber);
        const int dotCount = in_.dots();
        if (n == 0) {
            emit(kRestDivisor, state_.defaultLength, dotCount);
            return;
        }
        // Numbers start at 1 for the C of octave 0, so N84 is semitone 11 of octave 6. The current
        // octave is neither used nor changed.
        const int semitone = (n - 1) % 12;
        const int octave = (n - 1) / 12;
        emit(static_cast<uint16_t>(kPitchTable[semitone] >> octave), state_.defaultLength, dotCount);
    }

    // A note's own length if it has one, else the default.
    int ownLength() {
        std::optional<int> n = in_.number();
        if (!n) return state_.defaultLength;
        if (*n < kShortestLength || *n > kLongestLength) fail();
        return *n;
    }

    void setTempo(int tempo) {
        state_.tempo = tempo;
        // Must change together with tempo, since emit reads only this. Tempos 32 to 255 give 4369
        // down to 548 ticks, which fit 16 bits.
        state_.wholeNoteTicks = static_cast<uint16_t>(kWholeNoteTickBase / tempo);
    }

    void mode() {
        // The mode letter must follow at once: no blank, no end of string.
        if (in_.atEnd()) fail();
        switch (in_.take()) {
            case 'F': state_.background = false; break;
            case 'B': state_.background = true; break;
            case 'N': state_.articulation = Articulation::Normal; break;
            case 'L': state_.articulation = Articulation::Legato; break;
            case 'S': state_.articulation = Articulation::Staccato; break;
            default: fail();
        }
    }

    void emit(uint16_t divisor, int length, int dotCount) {
        int ticks = state_.wholeNoteTicks / length;
        int step = ticks;
        // Each dot adds half of the previous addition, rounded down: at tempo 120 a dotted quarter
        // is 291 + 145 = 436 ticks. The sum stays below twice the undotted length, so it fits 16
        // bits however many dots follow.
        for (int i = 0; i < dotCount && step > 0; ++i) {
            step /= 2;
            ticks += step;
        }
        // The silence is taken out of the note's own time, so articulation never shifts the beat:
        // 436 ticks at Normal split into 382 sounding and 54 silent.
        int silent = 0;
        switch (state_.articulation) {
            case Articulation::Normal: silent = ticks / 8; break;
            case Articulation::Staccato: silent = ticks / 2; break;
            case Articulation::Legato: silent = 0; break;
        }
        queue_(QueuedNote{divisor, static_cast<uint16_t>(ticks - silent), static_cast<uint16_t>(silent)});
    }

    Reader in_;
    MusicState& state_;
    const std::function<void(const QueuedNote&)>& queue_;
};

}  // namespace

void parseMusic(std::string_view text, MusicState& state, const std::function<void(const QueuedNote&)>& queue) {
    Parser(text, state, queue).run();
}

}  // namespace media
