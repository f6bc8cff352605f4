// The page's side of the browser host (web_page.h): every function hands on
// to the page object this module instance was created with (Module.qrPage).
mergeInto(LibraryManager.library, {
  qr_wait_for_start: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.qrPage.onStart(wakeUp);
    });
  },
  qr_has_audio: function () {
    return Module.qrPage.hasAudio() ? 1 : 0;
  },
  qr_sample_rate: function () {
    return Module.qrPage.sampleRate();
  },
  qr_sample_position: function () {
    return Module.qrPage.samplePosition();
  },
  qr_audio_clock_needed: function (needed) {
    Module.qrPage.audioClockNeeded(needed !== 0);
  },
  qr_play_samples: function (samples, count, start) {
    Module.qrPage.playSamples(HEAP16.subarray(samples >> 1, (samples >> 1) + count), start);
  },
  qr_now_ms: function () {
    return performance.now();
  },
  qr_present: function (rgba, width, height) {
    Module.qrPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  qr_next_key: function (code, codeSize, key, keySize) {
    var event = Module.qrPage.nextKey();
    if (!event) return 0;
    stringToUTF8(event.code, code, codeSize);
    stringToUTF8(event.key, key, keySize);
    return event.modifiers + 256;
  },
  qr_next_pointer: function (out) {
    // Pages without a pointer of their own (the game's) have no nextPointer.
    var event = Module.qrPage.nextPointer ? Module.qrPage.nextPointer() : null;
    if (!event) return 0;
    HEAP32[out >> 2] = event.kind;
    HEAP32[(out >> 2) + 1] = event.x;
    HEAP32[(out >> 2) + 2] = event.y;
    HEAP32[(out >> 2) + 3] = event.button;
    return 1;
  },
  qr_sleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.qrPage.sleep(milliseconds, wakeUp);
    });
  },
  qr_debug: function () {
    return Module.qrPage.debug ? 1 : 0;
  },
  qr_trace: function (line) {
    // The game's text is code page 437: one character per byte, as the
    // headless runner writes its trace.
    var text = '';
    for (var at = line; HEAPU8[at] !== 0; at++) text += String.fromCharCode(HEAPU8[at]);
    Module.qrPage.debug.trace.push(text);
  },
  qr_tone: function (tick, divisor) {
    Module.qrPage.debug.tones.push([tick, divisor]);
  },
  qr_sound_ticks: function (running, tick) {
    Module.qrPage.debug.tones.push([tick, running ? 'start' : 'stop']);
  },
  qr_status: function (keysWaiting, flags) {
    var debug = Module.qrPage.debug;
    debug.sleeps++;
    debug.last = {
      keys: keysWaiting,
      polling: (flags & 1) !== 0,
      dirty: (flags & 2) !== 0,
      ticking: (flags & 4) !== 0,
      traceLength: debug.trace.length,
    };
  },
  qr_level_saved__deps: ['$FS'],
  qr_level_saved: function (name, path) {
    var text = null;
    try {
      text = FS.readFile(UTF8ToString(path), { encoding: 'utf8' });
    } catch (e) {
      // The page says it could not keep the level.
    }
    Module.qrPage.levelSaved(UTF8ToString(name), text);
  },
  qr_finished: function (exitCode, failedFile) {
    Module.qrPage.finished(exitCode, UTF8ToString(failedFile));
  },
});
