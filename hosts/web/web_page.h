#pragma once
// The page's side of the browser host, implemented in JavaScript
// (web_page_lib.js): each call reaches the page object of this module
// instance. Times are doubles because that is what JavaScript has; the host
// turns them into whole clocks and samples at once.

#include <cstdint>

extern "C" {
// Yields until the player's start gesture.
void qr_wait_for_start();
// Whether sound reaches the player; without it the game runs silently.
int qr_has_audio();
// The rate of the sample clock: the audio context's own, or without sound
// the rate the page counts performance.now() in.
int qr_sample_rate();
// Samples the sample clock has counted since the start.
double qr_sample_position();
// Whether the sound ticks run. While they do not, and nothing sounds, the
// page may hold the audio clock (the context idles instead of rendering
// silence); it runs again, from where it stopped, when they start.
void qr_audio_clock_needed(int needed);
// Hands `count` samples to the audio side, to sound from sample `start` on.
void qr_play_samples(const int16_t* samples, int count, double start);
// performance.now() in milliseconds.
double qr_now_ms();
// Shows width x height RGBA pixels on the canvas.
void qr_present(const uint8_t* rgba, int width, int height);
// Takes the oldest key event into the two buffers (KeyboardEvent.code and
// .key, UTF-8); returns its modifier bits + 256, or 0 when none is waiting.
int qr_next_key(char* code, int codeSize, char* key, int keySize);
// Takes the oldest pointer event, once the program has asked for the
// pointer: out[0] its kind (0 move, 1 press, 2 release), out[1] and out[2]
// the picture pixel, out[3] the button (1 left, 2 right). Returns 0 when
// none is waiting, or on a page that takes no pointer input.
int qr_next_pointer(int* out);
// Yields to the browser for up to `milliseconds` (negative: no limit); a key
// event ends the wait early.
void qr_sleep(int milliseconds);
// The debug hook: nonzero when the page records what the game does.
int qr_debug();
void qr_trace(const char* line);
void qr_tone(double tick, int divisor);
void qr_sound_ticks(int running, double tick);
// Before each yield: keystrokes in the buffer, and flags: 1 a poll found no
// key, 2 a picture waits to be shown, 4 the sound ticks run.
void qr_status(int keysWaiting, int flags);
// The level editor has saved the level file `name` at `path` of the
// module's files: the page keeps it among the player's own levels.
void qr_level_saved(const char* name, const char* path);
// The game has ended with this exit code; after a fatal error from a data
// file, failedFile names it ("levnum"), else it is empty.
void qr_finished(int exitCode, const char* failedFile);
}
