'use strict';
// The page around the game: start prompt, canvas, keys and touch buttons,
// the audio context, the sound setting kept in this browser, and a fresh
// module instance for every run. The game reaches it through the functions
// of web_page_lib.js.
(function () {
  const kLevnumKey = 'quaderrollen.levnum';
  // The settings file as the setup tool writes it: 22 levels, then the flag.
  const kLevnumOn = '22\r\n1\r\n';
  const kLevnumOff = '22\r\n0\r\n';
  // Without sound the sample clock counts performance.now() at this rate.
  const kSilentRate = 48000;
  // Samples sound this long after the game handed them over, so a late
  // hand-over still starts on time.
  const kAudioLeadSeconds = 0.06;
  // The audio context is held this long after the sound ticks stop, so that
  // an idle tab renders no silence.
  const kAudioHoldMilliseconds = 2000;

  const debugging = new URLSearchParams(location.search).has('debug');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d');
  const prompt = document.getElementById('prompt');
  const soundButton = document.getElementById('sound');
  const restartButton = document.getElementById('restart');
  const fullscreenButton = document.getElementById('fullscreen');
  const touch = document.getElementById('touch');

  let audio = null;  // one AudioContext for the page, shared by the runs
  let run = null;    // the run now on the page

  // --- the sound setting -----------------------------------------------------

  function storedLevnum() {
    try {
      return localStorage.getItem(kLevnumKey);
    } catch (e) {
      return null;
    }
  }

  function soundOn() {
    const stored = storedLevnum();
    return stored === null || stored.split('\r\n')[1] !== '0';
  }

  function showSoundSetting() {
    soundButton.textContent = soundOn() ? 'Ton: an' : 'Ton: aus';
    soundButton.title = 'Gilt ab dem nächsten Start';
  }

  soundButton.addEventListener('click', function () {
    try {
      localStorage.setItem(kLevnumKey, soundOn() ? kLevnumOff : kLevnumOn);
    } catch (e) {
      // No storage in this browser: the setting stays as shipped.
    }
    showSoundSetting();
    soundButton.blur();
  });

  // --- layout --------------------------------------------------------------

  // The picture fills the largest 4:3 box that fits, by whole multiples of
  // its pixel width where one fits, with crisp pixels.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const boxWidth = Math.min(stage.clientWidth, stage.clientHeight * 4 / 3) * ratio;
    const multiple = Math.floor(boxWidth / canvas.width);
    const width = multiple >= 1 ? canvas.width * multiple : boxWidth;
    canvas.style.width = (width / ratio) + 'px';
    canvas.style.height = (width * 3 / 4 / ratio) + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }
  fullscreenButton.addEventListener('click', function () {
    toggleFullscreen();
    fullscreenButton.blur();
  });

  // --- audio ---------------------------------------------------------------

  // Creates (or resumes) the audio context within the gesture. It may take a
  // moment to run; the game does not wait for it (see samplePosition).
  function startAudio() {
    try {
      if (!audio) audio = new AudioContext();
    } catch (e) {
      return null;
    }
    audio.resume().catch(function () {});
    return audio;
  }

  // --- one run of the game -------------------------------------------------

  function Run() {
    this.audio = null;
    this.rate = kSilentRate;
    this.keys = [];
    this.waker = null;
    this.timer = 0;
    this.startWaker = null;
    this.started = false;
    this.ended = false;
    this.debug = debugging ? {
      trace: [], tones: [], sleeps: 0, last: null, exitCode: null, levnum: null, samplesPlayed: 0, rate: 0,
    } : null;
    this.onAudioClock = false;  // the sample count follows the context's clock
    this.audioBase = 0;  // context time of sample 0, on the audio clock
    this.perfBase = 0;   // performance.now() of sample 0, on performance.now()
    this.position = 0;   // the sample count last given to the game
    this.playhead = 0;   // context time where the last handed-over samples end
    this.held = false;   // the page suspended the context itself
    this.resuming = false;
    this.holdTimer = 0;
  }

  Run.prototype.begin = function () {
    this.started = true;
    if (this.debug) this.debug.rate = this.audio ? this.rate : 0;
    this.perfBase = performance.now();
    const waker = this.startWaker;
    this.startWaker = null;
    if (waker) waker();
  };

  // Called by the game first of all; wakes at the start gesture.
  Run.prototype.onStart = function (wakeUp) {
    if (this.started) {
      wakeUp();
    } else {
      this.startWaker = wakeUp;
    }
  };

  Run.prototype.hasAudio = function () { return this.audio !== null; };
  Run.prototype.sampleRate = function () { return this.rate; };

  Run.prototype.audioClockNeeded = function (needed) {
    const self = this;
    if (!this.audio) return;
    clearTimeout(this.holdTimer);
    if (needed) {
      // The clock stands until the context runs again.
      if (this.held && !this.resuming) {
        this.resuming = true;
        this.audio.resume().then(function () {
          self.held = false;
          self.resuming = false;
        }, function () {
          self.held = false;  // it will not run: the game goes on silently
          self.resuming = false;
        });
      }
      return;
    }
    this.holdTimer = setTimeout(function () {
      if (!self.audio || self.ended || self.resuming) return;
      self.held = true;
      self.audio.suspend().catch(function () {});
    }, kAudioHoldMilliseconds);
  };

  // The game's sample count: the audio clock once the context runs, before
  // that (and without sound, or after the context stopped) performance.now()
  // at the same rate; each change of clock carries the count on.
  Run.prototype.samplePosition = function () {
    const running = this.audio !== null && this.audio.state === 'running';
    if (this.onAudioClock && !running && !this.held) {
      // The context stopped (device gone, page hidden for long).
      this.onAudioClock = false;
      this.perfBase = performance.now() - this.position * 1000 / this.rate;
    } else if (!this.onAudioClock && running) {
      this.onAudioClock = true;
      this.audioBase = this.audio.currentTime - this.position / this.rate;
      if (this.debug) this.debug.audioClock = true;
    }
    // While the page holds the context its clock stands; so does the count,
    // with no tick running and nothing sounding.
    const position = this.onAudioClock ? (this.audio.currentTime - this.audioBase) * this.rate
                                       : (performance.now() - this.perfBase) * this.rate / 1000;
    this.position = Math.max(this.position, position);
    return this.position;
  };

  Run.prototype.playSamples = function (samples, start) {
    if (!this.onAudioClock) return;
    const count = samples.length;
    const buffer = this.audio.createBuffer(1, count, this.rate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < count; i++) channel[i] = samples[i] / 32768;
    const source = this.audio.createBufferSource();
    source.buffer = buffer;
    source.connect(this.audio.destination);
    if (this.debug) this.debug.samplesPlayed += count;
    const when = this.audioBase + start / this.rate + kAudioLeadSeconds;
    const now = this.audio.currentTime;
    if (when + count / this.rate <= now) return;  // too late to be heard
    if (when < now) {
      source.start(now, now - when);
    } else {
      source.start(when);
    }
    this.playhead = when + count / this.rate;
  };

  Run.prototype.present = function (rgba, width, height) {
    if (this.ended) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    context2d.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    if (this.debug && this.debug.firstPicture === undefined) {
      const debug = this.debug;
      debug.firstPicture = null;
      requestAnimationFrame(function () { debug.firstPicture = performance.now(); });
    }
  };

  Run.prototype.key = function (code, key, modifiers) {
    this.keys.push({ code: code, key: key, modifiers: modifiers });
    this.wake();
  };

  Run.prototype.nextKey = function () { return this.keys.shift(); };

  Run.prototype.sleep = function (milliseconds, wakeUp) {
    const self = this;
    if (this.keys.length > 0) milliseconds = 0;
    this.waker = wakeUp;
    if (milliseconds >= 0) this.timer = setTimeout(function () { self.wake(); }, milliseconds);
  };

  Run.prototype.wake = function () {
    const waker = this.waker;
    if (!waker) return;
    this.waker = null;
    clearTimeout(this.timer);
    waker();
  };

  Run.prototype.finished = function (exitCode) {
    this.ended = true;
    clearTimeout(this.holdTimer);
    if (this.debug) this.debug.exitCode = exitCode;
    restartButton.hidden = false;
  };

  // A fresh module instance for every run: a reused one would keep the
  // state of the last (the music player's above all).
  function createRun() {
    run = new Run();
    if (run.debug) window.quaderrollenDebug.runs.push(run.debug);
    run.module = createQuaderrollen({
      qrPage: run,
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
    });
  }

  // The game reads "levnum" once, at its start: this browser's setting
  // replaces the shipped file just before.
  function startRun(context) {
    const thisRun = run;
    thisRun.audio = context;
    thisRun.rate = context ? context.sampleRate : kSilentRate;
    const stored = storedLevnum();
    thisRun.module.then(function (module) {
      if (stored !== null) module.FS.writeFile('/data/levnum', stored);
      if (thisRun.debug) thisRun.debug.levnum = module.FS.readFile('/data/levnum', { encoding: 'utf8' });
      thisRun.begin();
    });
  }

  // --- the start gesture and the restart -----------------------------------

  let starting = false;

  function startGesture(event) {
    if (starting || !prompt.parentNode || prompt.hidden) return;
    if (event) event.preventDefault();
    if (window.quaderrollenDebug) window.quaderrollenDebug.gestureAt = event ? event.timeStamp : performance.now();
    starting = true;
    const context = startAudio();
    prompt.hidden = true;
    if (run) startRun(context);
  }

  restartButton.addEventListener('click', function () {
    restartButton.hidden = true;
    restartButton.blur();
    const context = startAudio();
    createRun();
    startRun(context);
  });

  prompt.addEventListener('pointerdown', startGesture);

  // --- keys ----------------------------------------------------------------

  function modifiersOf(event) {
    const state = function (name) { return event.getModifierState && event.getModifierState(name); };
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
        (state('AltGraph') ? 8 : 0) | (state('NumLock') ? 16 : 0);
  }

  // Keys left to the browser: reload, its developer tools, and its own
  // shortcuts with Ctrl or the logo key (Ctrl+Break stays the game's).
  function browserKey(event) {
    if (event.code === 'F5' || event.code === 'F12') return true;
    if (event.metaKey) return true;
    return event.ctrlKey && !event.altKey && event.code !== 'Pause' && event.code !== 'ScrollLock' &&
        event.code.startsWith('Key') && 'RTWNLQ'.includes(event.code.slice(3));
  }

  window.addEventListener('keydown', function (event) {
    if (!prompt.hidden) {
      if (!event.repeat && !browserKey(event)) startGesture(event);
      return;
    }
    if (event.code === 'F11' && !event.shiftKey && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (browserKey(event)) return;
    // Arrows, Space, Tab and the rest never scroll or move the focus.
    event.preventDefault();
    if (run && run.started && !run.ended) run.key(event.code, event.key, modifiersOf(event));
  });

  // --- touch ---------------------------------------------------------------

  if (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches) touch.classList.add('shown');
  touch.querySelectorAll('button').forEach(function (button) {
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (!prompt.hidden) {
        startGesture(event);
        return;
      }
      if (run && run.started && !run.ended) run.key(button.dataset.code, button.dataset.key, 0);
    });
  });

  // --- start-up ------------------------------------------------------------

  // The debug hook (?debug): what each run did, for the browser tests.
  window.quaderrollenDebug = debugging ? {
    runs: [],
    current: function () { return run && run.debug; },
    // Key events not yet taken in by the game, and whether it yields now.
    pending: function () { return run ? run.keys.length : 0; },
    sleeping: function () { return run !== null && run.waker !== null; },
    // The module of the run, to change its files before the start.
    module: function () { return run.module; },
  } : undefined;
  showSoundSetting();
  layout();

  window.quaderrollenPage = {
    moduleLoaded: function () {
      createRun();
      // The gesture came before the script: start now.
      if (prompt.hidden) startRun(audio);
    },
  };
})();
