'use strict';
// The page around the game: start prompt, keys and touch buttons, the audio
// context, the sound button, what the page says when the game cannot run,
// and a fresh module instance for every run. The game reaches it through
// the functions of web_page_lib.js; the picture goes through picture_view.js
// and the sound choice through sound_setting.js. A level carried by the
// address ("#level=...", own_levels.js) is played alone, as a game of one
// level; own levels (levels_panel.js) join the game's files at every start.
// "Baukasten" runs the same module as the level editor on the same files:
// the pointer on the canvas is its mouse, and every level it saves joins
// the own levels at once.
(function () {
  // Without sound the sample clock counts performance.now() at this rate.
  const kSilentRate = 48000;
  // Samples sound this long after the game handed them over, so a late
  // hand-over still starts on time.
  const kAudioLeadSeconds = 0.06;
  // The audio context is held this long after the sound ticks stop, so that
  // an idle tab renders no silence.
  const kAudioHoldMilliseconds = 2000;

  const debugging = new URLSearchParams(location.search).has('debug');
  // The build this page belongs to (written in by scripts/web.sh): the
  // module's files are asked for with it, so they are this build's.
  const buildMeta = document.querySelector('meta[name="quaderrollen-build"]');
  const build = buildMeta ? buildMeta.content : '';
  const buildQuery = build ? '?v=' + build : '';
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const prompt = document.getElementById('prompt');
  const soundButton = document.getElementById('sound');
  const restartButton = document.getElementById('restart');
  const fullscreenButton = document.getElementById('fullscreen');
  const touch = document.getElementById('touch');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const resetButton = document.getElementById('reset');
  const offer = document.getElementById('offer');
  const offerText = document.getElementById('offer-text');
  const offerAgain = document.getElementById('offer-again');
  const offerGame = document.getElementById('offer-game');
  const offerEdit = document.getElementById('offer-edit');
  const modePlay = document.getElementById('mode-play');
  const modeEdit = document.getElementById('mode-edit');
  const touchEdit = document.getElementById('touch-edit');

  // The address's level, checked once the module is there: its file text,
  // or null. The page plays it alone until the player asks for the game.
  const linkHash = /^#level=/.test(location.hash) ? location.hash : null;
  let linkChecked = false;
  let linkLevel = null;
  let playingLink = linkHash !== null;

  let audio = null;  // one AudioContext for the page, shared by the runs
  let run = null;    // the run now on the page
  // What the next run is: the game ('play') or the level editor ('edit').
  let mode = 'play';
  // The editor's next run opens the linked level as a new, unsaved one.
  let editingLink = false;

  // --- the sound button -----------------------------------------------------

  // It shows what the next start will do. A choice an earlier version of the
  // page stored as a whole file is read once the module is there; until
  // then the button waits.
  function showSoundSetting() {
    soundButton.hidden = quaderrollenSound.needsModule();
    soundButton.textContent = quaderrollenSound.soundOn() ? 'Ton: an' : 'Ton: aus';
    soundButton.title = 'Gilt ab dem nächsten Start';
  }

  soundButton.addEventListener('click', function () {
    quaderrollenSound.choose(!quaderrollenSound.soundOn());
    showSoundSetting();
    if (!run || !run.ended) soundButton.blur();
  });
  // A click in another tab of the page shows here too.
  quaderrollenSound.onChange(showSoundSetting);

  quaderrollenPicture.attach(stage, canvas);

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
    this.linked = false;     // a run of the linked level alone
    this.sawLevel = false;   // it has shown the level's 640-wide screen
    this.lastTaken = null;   // the code of the key the game took last
    this.keysTaken = 0;
    this.won = false;        // the linked level is solved; the victory shows
    this.editing = mode === 'edit';
    this.draft = this.editing && editingLink;  // it opens the linked level
    this.pointer = [];       // the editor's pointer events, not yet taken
    if (this.debug) {
      this.debug.mode = mode;
      this.debug.saved = [];
    }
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
    quaderrollenPicture.show(rgba, width, height);
    // The linked level was left when a 320-wide screen follows it: the
    // victory picture after the last box, the menu after Escape. (The
    // loading screen before the title is 640 wide too; the level comes
    // only after the menu took the second of the page's Enter keys.)
    if (this.linked) {
      if (width === 640 && this.keysTaken >= 2) {
        this.sawLevel = true;
      } else if (this.sawLevel && !this.won) {
        if (this.lastTaken === 'Escape') {
          this.leave('escape');
        } else {
          this.win();
        }
      }
    }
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

  Run.prototype.nextKey = function () {
    const event = this.keys.shift();
    if (event) {
      this.lastTaken = event.code;
      this.keysTaken++;
    }
    return event;
  };

  Run.prototype.pointerEvent = function (kind, x, y, button) {
    this.pointer.push({ kind: kind, x: x, y: y, button: button });
    this.wake();
  };

  Run.prototype.nextPointer = function () {
    return this.pointer.shift();
  };

  // The editor saved a level: it joins the own levels, where the game's
  // next start finds it (a level past 22 raises the level count then).
  Run.prototype.levelSaved = function (name, fileText) {
    if (this.debug) this.debug.saved.push(name);
    if (this.draft) editingLink = false;  // the linked level is the player's own now
    try {
      if (fileText === null) throw new Error('not read');
      quaderrollenLevels.store(name, fileText);
    } catch (e) {
      noticeText.textContent = 'Der Browser kann das Level „' + name + '“ nicht speichern: es gilt nur, ' +
          'solange der Baukasten läuft.';
      resetButton.hidden = true;
      notice.hidden = false;
    }
  };

  Run.prototype.sleep = function (milliseconds, wakeUp) {
    const self = this;
    if (this.keys.length > 0 || this.pointer.length > 0) milliseconds = 0;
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

  // Ends the run where it is: the game is never woken again and its last
  // screen stays.
  Run.prototype.stop = function () {
    this.ended = true;
    this.waker = null;
    clearTimeout(this.timer);
    clearTimeout(this.holdTimer);
    this.keys = [];
    this.pointer = [];
  };

  function showOffer(text) {
    offerText.textContent = text;
    offer.hidden = false;
    offerAgain.focus();
  }

  // Left with Escape: the game would wait in its menu, so the run ends there.
  Run.prototype.leave = function (how) {
    this.stop();
    if (this.debug) this.debug.left = how;
    showOffer('Das Level aus dem Link ist verlassen.');
  };

  // Solved: the game goes on to its victory picture and tune, and the keys
  // are the offer's from now on.
  Run.prototype.win = function () {
    this.won = true;
    if (this.debug) this.debug.left = 'done';
    showOffer('Geschafft! Das Level aus dem Link ist gelöst.');
  };

  Run.prototype.finished = function (exitCode, failedFile) {
    this.ended = true;
    clearTimeout(this.holdTimer);
    if (this.debug) {
      this.debug.exitCode = exitCode;
      this.debug.failedFile = failedFile;
    }
    restartButton.hidden = false;
    // A keyboard player finds the way on at once: Enter takes the button,
    // Tab goes on to the others, and any other key starts anew.
    if (quaderrollenSound.pageFiles.includes(failedFile)) {
      noticeText.textContent = 'Das Spiel konnte die Datei „' + failedFile + '“ nicht lesen (Fehler ' + exitCode +
          '). Diese Datei schreibt die Seite vor jedem Start aus ihren Einstellungen. „Einstellungen ' +
          'zurücksetzen“ stellt den Ton wieder so ein, wie das Spiel ausgeliefert wird, und startet es neu.';
      resetButton.hidden = false;
      notice.hidden = false;
      resetButton.focus();
    } else {
      restartButton.focus();
    }
  };

  // A fresh module instance for every run: a reused one would keep the
  // state of the last (the music player's above all).
  function createRun() {
    run = new Run();
    const thisRun = run;
    if (run.debug) window.quaderrollenDebug.runs.push(run.debug);
    run.module = createQuaderrollen({
      arguments: run.editing ? (run.draft ? ['--edit', quaderrollenLevels.kDraftFile] : ['--edit']) : [],
      locateFile: function (file, dir) { return (dir || '') + file + buildQuery; },
      qrPage: run,
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
    });
    run.module.then(function (module) {
      quaderrollenPicture.useModule(module);
      if (quaderrollenSound.needsModule()) {
        quaderrollenSound.takeOverOldFile(module);
        showSoundSetting();
      }
      if (linkHash !== null && !linkChecked) checkLink(module);
    }, function () {
      if (thisRun === run) showMessage(kLoadFailedMessage);
    });
  }

  // The level of the address, read and checked by the module's rules. A
  // link that gives none is explained, and the page offers the game.
  function checkLink(module) {
    linkChecked = true;
    let level;
    try {
      level = quaderrollenLevels.fromLink(module, linkHash);
    } catch (e) {
      level = { problem: 'Der Link enthält kein Level dieser Seite.' };
    }
    if (window.quaderrollenDebug) window.quaderrollenDebug.link = level;
    if (level.problem) {
      playingLink = false;
      noticeText.textContent = level.problem + ' Ein Klick oder eine Taste startet das Spiel.';
      resetButton.hidden = true;
      notice.hidden = false;
      return;
    }
    linkLevel = level.text;
    showPrompt();
  }

  function showPrompt() {
    if (prompt.classList.contains('message')) return;
    if (mode === 'edit') {
      prompt.textContent = 'Klicken oder Taste drücken: der Baukasten';
    } else if (playingLink && linkLevel !== null) {
      prompt.textContent = 'Klicken oder Taste drücken: das Level aus dem Link';
    } else {
      prompt.textContent = 'Klicken oder Taste drücken';
    }
  }

  // The game reads its files once, at its start: the page writes "levnum"
  // from this browser's choice just before, and the own levels, or the
  // linked level alone as level 1 of a game of one level (the game then
  // starts it straight from the title, with the two Enter keys a player
  // would type: one the title takes, one for "Neues Spiel").
  function startRun(context) {
    const thisRun = run;
    thisRun.audio = context;
    thisRun.rate = context ? context.sampleRate : kSilentRate;
    thisRun.module.then(function (module) {
      try {
        if (thisRun.editing) {
          quaderrollenLevels.writeInto(module);
          quaderrollenSound.writeLevnum(module);
          if (thisRun.draft) quaderrollenLevels.writeDraft(module, linkLevel);
        } else if (playingLink && linkLevel !== null) {
          thisRun.linked = true;
          module.FS.writeFile('/data/l1', linkLevel);
          quaderrollenSound.writeLevnum(module, 1);
          for (let i = 0; i < 2; i++) thisRun.keys.push({ code: 'Enter', key: 'Enter', modifiers: 0 });
        } else {
          quaderrollenLevels.writeInto(module);
          quaderrollenSound.writeLevnum(module);
        }
      } catch (e) {
        // The game then reads what is there, and says so if it cannot.
      }
      if (thisRun.debug) {
        try {
          thisRun.debug.levnum = module.FS.readFile('/data/levnum', { encoding: 'utf8' });
        } catch (e) {
          thisRun.debug.levnum = '';
        }
      }
      thisRun.begin();
    });
  }

  function restart() {
    if (run && !run.ended) run.stop();
    restartButton.hidden = true;
    notice.hidden = true;
    offer.hidden = true;
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    const context = startAudio();
    createRun();
    startRun(context);
  }

  // --- what the page says when the game cannot run -------------------------

  // Served from a file, the browser refuses the page the module's code and
  // data.
  const kFileMessage = [
    'Diese Seite muss von einem Webserver geladen werden: aus einer Datei (file://) lädt der Browser ' +
        'das Spiel und seine Daten nicht.',
    'Im Quellbaum baut <code>scripts/web.sh</code> das Spiel und bietet es unter ' +
        '<code>http://127.0.0.1:8000/</code> an; jeder andere Webserver für das Verzeichnis ' +
        '<code>build/web/</code> tut es auch.',
  ];
  const kLoadFailedMessage = [
    'Das Spiel konnte nicht geladen werden. Bitte die Seite neu laden.',
  ];

  function showMessage(paragraphs) {
    prompt.hidden = false;
    prompt.classList.add('message');
    prompt.innerHTML = '<div>' + paragraphs.map(function (p) { return '<p>' + p + '</p>'; }).join('') + '</div>';
  }

  // --- the start gesture and the restart -----------------------------------

  let starting = false;

  function startGesture(event) {
    if (starting || !prompt.parentNode || prompt.hidden || prompt.classList.contains('message')) return;
    if (event) event.preventDefault();
    if (window.quaderrollenDebug) window.quaderrollenDebug.gestureAt = event ? event.timeStamp : performance.now();
    starting = true;
    const context = startAudio();
    prompt.hidden = true;
    notice.hidden = true;
    if (run) startRun(context);
  }

  restartButton.addEventListener('click', restart);
  offerAgain.addEventListener('click', restart);

  // --- playing and editing --------------------------------------------------

  function showMode() {
    modePlay.setAttribute('aria-pressed', mode === 'play' ? 'true' : 'false');
    modeEdit.setAttribute('aria-pressed', mode === 'edit' ? 'true' : 'false');
    touchEdit.hidden = mode !== 'edit';
    canvas.classList.toggle('editing', mode === 'edit');
    document.body.classList.toggle('editing', mode === 'edit');
    showPrompt();
  }

  // A new run in the other mode, at once: the click is the start gesture.
  // Before the module is there, the choice waits for it.
  function switchTo(next) {
    mode = next;
    showMode();
    if (!run || prompt.classList.contains('message')) return;
    if (!prompt.hidden) {
      run.stop();
      createRun();
      startGesture(null);
    } else {
      restart();
    }
  }

  // The game proper, at its start; the address loses the level, so that a
  // reload starts the game too.
  function playGame() {
    playingLink = false;
    editingLink = false;
    if (linkHash !== null) history.replaceState(null, '', location.pathname + location.search);
    switchTo('play');
  }

  // The level of the link in the editor, as a new level not yet saved: it
  // becomes the player's own only when saved there.
  function editLink() {
    editingLink = playingLink && linkLevel !== null;
    playingLink = false;
    switchTo('edit');
  }

  offerGame.addEventListener('click', playGame);
  offerEdit.addEventListener('click', editLink);
  modePlay.addEventListener('click', function () {
    modePlay.blur();
    if (mode !== 'play') playGame();
  });
  modeEdit.addEventListener('click', function () {
    modeEdit.blur();
    if (mode !== 'edit') editLink();
  });
  quaderrollenLevelsPanel.attach(function () { return run.module; });

  resetButton.addEventListener('click', function () {
    quaderrollenSound.reset();
    showSoundSetting();
    restart();
  });

  prompt.addEventListener('pointerdown', startGesture);

  // --- the editor's pointer --------------------------------------------------

  // The pointer in the game's picture pixels: the canvas is the picture's
  // box, however it is scaled. A drag keeps the pointer captured, so that
  // its end is seen off the canvas too.
  function picturePoint(event) {
    const picture = quaderrollenPicture.picture();
    const rect = canvas.getBoundingClientRect();
    if (!picture || rect.width <= 0 || rect.height <= 0) return null;
    return {
      x: Math.floor((event.clientX - rect.left) * picture.width / rect.width),
      y: Math.floor((event.clientY - rect.top) * picture.height / rect.height),
    };
  }

  // A touch or the left button is the mouse's left, the right button its
  // right.
  const kButtons = { 0: 1, 2: 2 };

  function editorPointer(kind) {
    return function (event) {
      if (!run || !run.editing || !run.started || run.ended) return;
      const button = kind === 0 ? 0 : kButtons[event.button];
      if (button === undefined) return;
      if (kind === 0 && !canvas.hasPointerCapture(event.pointerId)) return;
      event.preventDefault();
      if (kind === 1) canvas.setPointerCapture(event.pointerId);
      const at = picturePoint(event);
      if (at) run.pointerEvent(kind, at.x, at.y, button);
    };
  }
  canvas.addEventListener('pointermove', editorPointer(0));
  canvas.addEventListener('pointerdown', editorPointer(1));
  canvas.addEventListener('pointerup', editorPointer(2));
  canvas.addEventListener('contextmenu', function (event) {
    if (mode === 'edit') event.preventDefault();
  });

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

  // Held for Shift+Tab and the like, they start nothing by themselves.
  const kModifierKeys = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock', 'ScrollLock'];

  window.addEventListener('keydown', function (event) {
    // Keys in the level panel are the panel's; while it is open nothing
    // starts behind it.
    if (quaderrollenLevelsPanel.holdsFocus()) return;
    if (!prompt.hidden && quaderrollenLevelsPanel.isOpen()) return;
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
    if (run && (run.ended || run.won)) {
      // After the end the page's buttons take Tab and, the one with the
      // focus, Enter and Space; any other key starts anew.
      if (event.code === 'Tab') return;
      const onButton = document.activeElement && document.activeElement.tagName === 'BUTTON';
      if (onButton && ['Enter', 'NumpadEnter', 'Space'].includes(event.code)) return;
      event.preventDefault();
      if (!event.repeat && !kModifierKeys.includes(event.key)) restart();
      return;
    }
    // Arrows, Space, Tab and the rest never scroll or move the focus.
    event.preventDefault();
    if (run && run.started) run.key(event.code, event.key, modifiersOf(event));
  });

  // --- touch ---------------------------------------------------------------

  if (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches) {
    touch.classList.add('shown');
    document.body.classList.add('touch');
  }
  touch.querySelectorAll('button').forEach(function (button) {
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (!prompt.hidden) {
        startGesture(event);
        return;
      }
      if (run && (run.ended || run.won)) {
        restart();
      } else if (run && run.started) {
        run.key(button.dataset.code, button.dataset.key, Number(button.dataset.modifiers || 0));
      }
    });
  });

  // --- start-up ------------------------------------------------------------

  // The debug hook (?debug): what each run did, for the browser tests.
  window.quaderrollenDebug = debugging ? {
    runs: [],
    current: function () { return run && run.debug; },
    // Key events not yet taken in by the game, and whether it yields now.
    pending: function () { return run ? run.keys.length : 0; },
    pointerPending: function () { return run ? run.pointer.length : 0; },
    sleeping: function () { return run !== null && run.waker !== null; },
    // The module of the run, to change its files before the start.
    module: function () { return run.module; },
    // The game's own pixels last shown, before any scaling.
    picture: function () { return quaderrollenPicture.picture(); },
  } : undefined;
  showSoundSetting();
  showMode();

  const servedFromFile = location.protocol === 'file:';
  if (servedFromFile) showMessage(kFileMessage);
  // Played once, the page plays on without the network (offline.js).
  if (build && !servedFromFile && 'serviceWorker' in navigator) {
    navigator.serviceWorker.register('offline.js').catch(function () {});
  }

  window.quaderrollenPage = {
    moduleLoaded: function () {
      if (servedFromFile) return;
      createRun();
      // The gesture came before the script: start now.
      if (prompt.hidden) startRun(audio);
    },
    moduleMissing: function () {
      showMessage(servedFromFile ? kFileMessage : kLoadFailedMessage);
    },
  };
})();
