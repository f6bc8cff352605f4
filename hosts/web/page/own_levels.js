'use strict';
// Level files of the player's own, kept in this browser beside the sound
// choice, and levels carried by a link. Each own level is kept as the level
// tools write the file ("quaderrollen.level.l5"), after the game's reading
// rules and the level checks in the module have passed it; before a start
// the page writes them among the game's files, where an own l5 takes the
// place of the shipped one and a level past 22 extends the game. A level
// from a link is only ever played, never kept.
const quaderrollenLevels = (function () {
  const kPrefix = 'quaderrollen.level.';
  // Level files of the game's own format are a few hundred bytes; a file
  // much larger than any of them is not read at all.
  const kLargestUpload = 16384;
  // Where the page puts a file to be checked, apart from the game's files.
  const kCheckDir = '/page-levels';
  const kNamePattern = /^l([1-9][0-9]{0,2})$/;

  function numberOf(name) {
    const match = kNamePattern.exec(name);
    return match ? Number(match[1]) : 0;
  }

  // The own levels' names, by their numbers.
  function names() {
    const found = [];
    try {
      for (let i = 0; i < localStorage.length; i++) {
        const key = localStorage.key(i);
        if (key.startsWith(kPrefix) && numberOf(key.slice(kPrefix.length)) > 0) found.push(key.slice(kPrefix.length));
      }
    } catch (e) {
      // No storage: no own levels.
    }
    return found.sort(function (a, b) { return numberOf(a) - numberOf(b); });
  }

  function text(name) {
    try {
      return localStorage.getItem(kPrefix + name);
    } catch (e) {
      return null;
    }
  }

  // Throws when the browser keeps nothing or has no room left.
  function store(name, fileText) {
    localStorage.setItem(kPrefix + name, fileText);
  }

  function remove(name) {
    try {
      localStorage.removeItem(kPrefix + name);
    } catch (e) {
      // Nothing kept, nothing to remove.
    }
  }

  // The name a file gets: its own where it is a level's ("l5", "L23"), else
  // the first number after the shipped levels and the own ones past them.
  function nameFor(fileName) {
    const given = fileName.toLowerCase();
    if (numberOf(given) > 0) return given;
    const own = names();
    let last = 22;
    while (own.includes('l' + (last + 1))) last++;
    return 'l' + (last + 1);
  }

  // Calls a function of the module with text arguments. (Called directly,
  // as the game may sleep meanwhile and ccall would take that for a sleep of
  // this call.)
  function call(module, fn, texts) {
    const places = texts.map(function (t) {
      const bytes = new TextEncoder().encode(t + '\0');
      const at = module._malloc(bytes.length);
      module.HEAPU8.set(bytes, at);
      return at;
    });
    try {
      return fn.apply(null, places);
    } finally {
      places.forEach(function (at) { module._free(at); });
    }
  }

  function checkDir(module) {
    if (!module.FS.analyzePath(kCheckDir).exists) module.FS.mkdir(kCheckDir);
    return kCheckDir;
  }

  const kCheckFaults = {
    '1': 'Auf dem Startfeld (Spalte 2, Zeile 2) kann die Figur nicht stehen.',
    '2': 'Das Spielfeld ist nicht ringsum von Mauern umschlossen: die Figur käme über den Rand.',
    '-62': 'Die Datei enthält keine 112 Zahlen.',
    '-6': 'Eine Zahl liegt außerhalb von -32768 bis 32767.',
  };

  // Checks the level file in the check directory under `name` and returns
  // { text } as the tools write it, or { problem } in German.
  function checked(module, dir, name) {
    const verdict = call(module, module._qr_level_check, [dir, name]);
    let result;
    if (verdict === 0) {
      result = { text: module.FS.readFile(dir + '/' + name, { encoding: 'utf8' }) };
    } else {
      result = { problem: kCheckFaults[String(verdict)] || ('Das Spiel kann die Datei nicht lesen (Fehler ' +
          (-verdict) + ').') };
    }
    module.FS.unlink(dir + '/' + name);
    return result;
  }

  // An uploaded file's bytes as a level: { text } or { problem }.
  function fromFile(module, bytes) {
    if (bytes.length > kLargestUpload) return { problem: 'Die Datei ist zu groß für eine Leveldatei.' };
    const dir = checkDir(module);
    module.FS.writeFile(dir + '/upload', bytes);
    return checked(module, dir, 'upload');
  }

  const kLinkFaults = {
    '1': 'Der Link enthält kein Level dieser Seite.',
    '2': 'Der Link ist unvollständig oder zu lang: ein Level hat genau 57 Zeichen nach „#level=“.',
    '3': 'Der Link enthält Zeichen, die in keinem Level vorkommen.',
    '4': 'Der Link enthält Felder, die es im Spiel nicht gibt.',
  };

  // The level of an address part ("#level=..."): { text } or { problem }.
  function fromLink(module, hash) {
    const dir = checkDir(module);
    let link = hash;
    try {
      link = decodeURIComponent(hash);
    } catch (e) {
      return { problem: kLinkFaults['3'] };
    }
    const verdict = call(module, module._qr_level_from_link, [link, dir, 'link']);
    if (verdict !== 0) return { problem: kLinkFaults[String(verdict)] || kLinkFaults['1'] };
    const result = checked(module, dir, 'link');
    if (result.problem) result.problem = 'Das Level aus dem Link ist nicht spielbar. ' + result.problem;
    return result;
  }

  // "#level=..." for an own level, or null where a cell holds a code no
  // link carries.
  function linkOf(module, name) {
    const dir = checkDir(module);
    module.FS.writeFile(dir + '/share', text(name) || '');
    const at = call(module, module._qr_level_link, [dir, 'share']);
    module.FS.unlink(dir + '/share');
    const link = module.UTF8ToString(at);
    return link ? '#' + link : null;
  }

  // The linked level for the editor, apart from the game's files: it opens
  // there as a new level and joins the own ones only when saved.
  const kDraftFile = kCheckDir + '/draft';

  function writeDraft(module, fileText) {
    checkDir(module);
    module.FS.writeFile(kDraftFile, fileText);
  }

  // Before a start: every own level among the game's files.
  function writeInto(module) {
    for (const name of names()) {
      const fileText = text(name);
      if (fileText !== null) module.FS.writeFile('/data/' + name, fileText);
    }
  }

  return {
    names: names,
    text: text,
    store: store,
    remove: remove,
    nameFor: nameFor,
    fromFile: fromFile,
    fromLink: fromLink,
    linkOf: linkOf,
    writeInto: writeInto,
    kDraftFile: kDraftFile,
    writeDraft: writeDraft,
  };
})();
