'use strict';
// The sound choice kept in this browser, and the settings file "levnum" the
// page writes from it into the game's files before every start. Only the
// choice is stored: the file is made anew each time, in the setup tool's
// format, so nothing stored can make the game fail to read it.
const quaderrollenSound = (function () {
  // '1' with sound, '0' without; anything else counts as never chosen.
  const kChoiceKey = 'quaderrollen.sound';
  // Earlier versions of the page stored the whole file here. It is read
  // once, by the game's own rules, and replaced by the choice it gave.
  const kOldLevnumKey = 'quaderrollen.levnum';
  // The game's data ship with sound on.
  const kShippedSound = true;
  // The levels the page has: the shipped 22, or up to the last own level
  // after them without a gap.
  const kShippedLevels = 22;

  // When the browser keeps no storage (or refuses it), the choice lasts as
  // long as this page.
  let unstored = null;

  function read(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }

  function remove(key) {
    try {
      localStorage.removeItem(key);
    } catch (e) {
      // Nothing kept, nothing to remove.
    }
  }

  function soundOn() {
    const choice = unstored !== null ? unstored : read(kChoiceKey);
    if (choice === '1') return true;
    if (choice === '0') return false;
    return kShippedSound;
  }

  function choose(sound) {
    const choice = sound ? '1' : '0';
    try {
      localStorage.setItem(kChoiceKey, choice);
      unstored = null;
    } catch (e) {
      unstored = choice;
    }
    remove(kOldLevnumKey);
  }

  // Back to the shipped setting, in this page and in the browser.
  function reset() {
    unstored = null;
    remove(kChoiceKey);
    remove(kOldLevnumKey);
  }

  // Whether the choice still has to be taken from an earlier page's file
  // (which needs the module).
  function needsModule() {
    return read(kOldLevnumKey) !== null;
  }

  // The module's qr_settings_sound for the "levnum" in dir (an ASCII path):
  // 1 sound, 0 silence, below 0 the error the game would end on. (Called
  // directly: the game sleeps meanwhile, and ccall would take that for a
  // sleep of this call.)
  function readSettings(module, dir) {
    const path = new TextEncoder().encode(dir + '\0');
    const at = module._malloc(path.length);
    module.HEAPU8.set(path, at);
    try {
      return module._qr_settings_sound(at);
    } finally {
      module._free(at);
    }
  }

  // Turns an earlier page's stored file into the choice the game made of
  // it: sound where the game read a second number of exactly 1, silence for
  // any other number. A file the game could not read at all (the run ended
  // on it every time) is dropped, and the shipped setting holds again.
  function takeOverOldFile(module) {
    const old = read(kOldLevnumKey);
    if (old === null) return;
    if (read(kChoiceKey) === null) {
      const dir = '/page-settings';
      if (!module.FS.analyzePath(dir).exists) module.FS.mkdir(dir);
      module.FS.writeFile(dir + '/levnum', old);
      const reading = readSettings(module, dir);
      module.FS.unlink(dir + '/levnum');
      if (reading >= 0) choose(reading === 1);
    }
    remove(kOldLevnumKey);
  }

  function levelCount(module) {
    let count = kShippedLevels;
    while (module.FS.analyzePath('/data/l' + (count + 1)).exists) count++;
    return count;
  }

  // What the page writes before a start: "N CR LF d CR LF", as the setup
  // tool writes it, N the levels the page has (or `levels`, for a run of a
  // linked level alone) and d the sound digit.
  function writeLevnum(module, levels) {
    const count = levels === undefined ? levelCount(module) : levels;
    const bytes = count + '\r\n' + (soundOn() ? '1' : '0') + '\r\n';
    module.FS.writeFile('/data/levnum', bytes);
    return bytes;
  }

  // Calls back when another tab of the page changed the choice.
  function onChange(callback) {
    window.addEventListener('storage', function (event) {
      if (event.key === null || event.key === kChoiceKey || event.key === kOldLevnumKey) callback();
    });
  }

  return {
    soundOn: soundOn,
    choose: choose,
    reset: reset,
    needsModule: needsModule,
    takeOverOldFile: takeOverOldFile,
    writeLevnum: writeLevnum,
    onChange: onChange,
    // The files the page writes into the game's: a run that ends on one of
    // them ends on something the page did.
    pageFiles: ['levnum'],
  };
})();
