// The web build in Debian's chromium, driven over the DevTools protocol and
// compared with the headless runner's output for the same keys:
//   node browser_test.mjs PAGE_DIR REFERENCE_DIR
// REFERENCE_DIR holds what scripts/test-web.sh had `werkzeug run` write:
// whole/ (trace, shots), sound/ (speaker log) and quiet/ (trace with sound
// off), and the scripts they ran.
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { serve, stop } from './static_server.mjs';

const [pageDir, referenceDir] = process.argv.slice(2);
if (!pageDir || !referenceDir) {
  console.error('usage: node browser_test.mjs PAGE_DIR REFERENCE_DIR');
  process.exit(2);
}

// --- the browser ----------------------------------------------------------

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(page, what, test, timeoutMs = 30000, ...args) {
  const started = Date.now();
  for (;;) {
    const result = await page.evaluate(test, ...args);
    if (result) return result;
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await sleep(5);
  }
}

// --- the reference ---------------------------------------------------------

// "MS LINE" trace lines as [ms, line]; the end of a run cut short by
// --limit is the runner's, not the game's, and is left out.
function readTrace(file) {
  return fs.readFileSync(file, 'latin1').split('\n').filter((l) => l.length > 0).map((l) => {
    const space = l.indexOf(' ');
    return [Number(l.slice(0, space)), l.slice(space + 1)];
  }).filter(([, line]) => line !== 'exit 124');
}

// Script commands with the moment each falls on, in milliseconds.
function readScript(file) {
  const commands = [];
  let at = 0;
  for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
    const words = raw.replace(/#.*/, '').trim().split(/\s+/).filter((w) => w.length > 0);
    if (words.length === 0) continue;
    if (words[0] === 'wait') at += Number(words[1]);
    if (words[0] === 'key') for (const name of words.slice(1)) commands.push({ kind: 'key', name, at });
    if (words[0] === 'shot') commands.push({ kind: 'shot', name: words[1], at });
    if (words[0] === 'click') commands.push({ kind: 'click', x: Number(words[1]), y: Number(words[2]), button: words[3] || 'left', at });
    if (words[0] === 'drag') commands.push({ kind: 'drag', from: [Number(words[1]), Number(words[2])], to: [Number(words[3]), Number(words[4])], at });
  }
  return commands;
}

// "levnum" as the setup tool wrote it, with sound (true) or without.
const setupLevnum = (sound) => fs.readFileSync(path.join(referenceDir, `setup-${sound ? 1 : 0}`, 'levnum'), 'latin1');

// --- the page --------------------------------------------------------------

async function openGame(context, url) {
  const page = await context.newPage();
  await page.setViewport({ width: 1024, height: 800 });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  page.problems = problems;
  await page.goto(url);
  await until(page, 'the module', () => window.quaderrollenDebug && window.quaderrollenDebug.runs.length > 0);
  return page;
}

// The start gesture: a key press, which the game itself never sees.
async function start(page) {
  await page.keyboard.press('Enter');
  await until(page, 'the game to start', () => window.quaderrollenDebug.current().levnum !== null);
}

const kKeys = { Enter: 'Enter', Escape: 'Escape', Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft',
  Right: 'ArrowRight', Space: 'Space', Tab: 'Tab', Backspace: 'Backspace' };

// One key at a time, each once the game has done what the headless runner
// had done before the key came (`lines` trace lines), shows it, polls for
// keys with an empty buffer, and with `quietly` has no sound running: the
// keys meet the game in the same state as there, and the 15-key buffer
// never fills.
async function typeKey(page, name, { lines = 0, quietly = false } = {}) {
  await ready(page, lines, quietly, `the game to be ready for ${name}`);
  if (name === 'CtrlBreak') {
    await page.keyboard.down('Control');
    await page.keyboard.press('Pause');
    await page.keyboard.up('Control');
  } else {
    await page.keyboard.press(kKeys[name] || name);
  }
}

async function ready(page, lines, quietly = false, what = 'the game to poll') {
  await until(page, what, (n, quiet) => {
    const debug = window.quaderrollenDebug;
    const run = debug.current();
    if (run.exitCode !== null) return true;
    return debug.sleeping() && debug.pending() === 0 && run.last !== null && run.last.keys === 0 &&
        run.last.polling && !run.last.dirty && run.last.traceLength >= n && !(quiet && run.last.ticking);
  }, 60000, lines, quietly);
}

// The number of trace lines the headless runner had written before `ms`.
const linesBefore = (trace, ms) => trace.filter(([at]) => at < ms).length;

// Waits until the game yields with `traceLength` trace lines done and the
// screen shown, then compares the picture the game handed to the page
// (before the page scales it) with the headless runner's.
async function expectCanvas(page, pngFile, traceLength) {
  if (traceLength !== undefined) {
    await until(page, `the screen of ${path.basename(pngFile)}`, (n) => {
      const run = window.quaderrollenDebug.current();
      if (run.trace.length > n) return `ran past: ${run.trace.length} trace lines, wanted ${n}`;
      return window.quaderrollenDebug.sleeping() && run.last && run.last.traceLength === n && !run.last.dirty;
    }, 30000, traceLength).then((r) => {
      if (typeof r === 'string') throw new Error(r);
    });
  }
  const png = fs.readFileSync(pngFile).toString('base64');
  const result = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    reference.drawImage(bitmap, 0, 0);
    const want = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const canvas = window.quaderrollenDebug.picture();
    if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
      return `picture ${canvas.width}x${canvas.height}, reference ${bitmap.width}x${bitmap.height}`;
    }
    const got = canvas.data;
    let differing = 0;
    let first = -1;
    for (let i = 0; i < want.length; i += 4) {
      if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2] || got[i + 3] !== 255) {
        if (first < 0) first = i / 4;
        differing++;
      }
    }
    if (differing === 0) return null;
    const x = first % canvas.width;
    const y = Math.floor(first / canvas.width);
    return `${differing} pixels differ, the first at (${x}, ${y})`;
  }, png);
  if (result) throw new Error(`${path.basename(pngFile)}: ${result}`);
}

// Plays a run script as the headless runner did: each key once the page's
// game has drawn what the runner had by then, each shot compared with the
// runner's picture of that name in shotsDir.
async function playAsScript(page, script, trace, shotsDir) {
  for (const command of script) {
    if (command.kind === 'key') {
      await typeKey(page, command.name, { lines: linesBefore(trace, command.at) });
    } else {
      await expectCanvas(page, path.join(shotsDir, `${command.name}.png`), linesBefore(trace, command.at));
    }
  }
}

function expectSameLines(got, want, what) {
  const n = Math.max(got.length, want.length);
  for (let i = 0; i < n; i++) {
    if (got[i] !== want[i]) {
      throw new Error(`${what} differs at line ${i + 1}: browser ${JSON.stringify(got[i])}, ` +
          `headless ${JSON.stringify(want[i])} (${got.length} and ${want.length} lines)`);
    }
  }
}

// --- sound -----------------------------------------------------------------

// The speaker as handed to the audio side, as notes per run of the tick
// source: [divisor, sounding ticks, silent ticks]. As the headless host
// keeps them, a second change within one tick replaces the first and a
// change to the divisor already set is none. The last silence of a run lasts
// until the player switches off on a system-clock tick, which depends on
// when the run began, so it is left out (null).
function notesOf(events) {
  const runs = [];
  let changes = null;
  for (const [tick, what] of events) {
    if (what === 'start') {
      changes = [];
    } else if (what === 'stop') {
      if (changes) runs.push(toNotes(changes));
      changes = null;
    } else if (changes) {
      if (changes.length > 0 && changes[changes.length - 1][0] === tick) changes.pop();
      const before = changes.length > 0 ? changes[changes.length - 1][1] : 0;
      if (what !== before) changes.push([tick, what]);
    }
  }
  return runs;
}

function toNotes(changes) {
  const notes = [];
  for (let i = 0; i < changes.length; i++) {
    const [tick, divisor] = changes[i];
    if (divisor <= 36) continue;
    const end = i + 1 < changes.length ? changes[i + 1][0] : null;
    let silent = 0;
    if (end !== null && changes[i + 1][1] <= 36) {
      silent = i + 2 < changes.length ? changes[i + 2][0] - end : null;
    }
    notes.push([divisor, end === null ? null : end - tick, silent]);
  }
  return notes;
}

function readSpeakerLog(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.length > 0).map((l) => {
    const [tick, what] = l.split(' ');
    return [Number(tick), what === 'start' || what === 'stop' ? what : Number(what)];
  });
}

// --- the tests -------------------------------------------------------------

const tests = [];
const test = (name, body) => tests.push({ name, body });

// Title, menu, a level after moves, Escape and Continue, every level by its
// shortest solution, the victory picture and the last text screen, pixel for
// pixel; and the whole trace, line for line.
test('whole game: screens and trace as the headless runner', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const script = readScript(path.join(referenceDir, 'whole.script'));
  const page = await openGame(context, url);
  await start(page);
  await playAsScript(page, script, trace, path.join(referenceDir, 'whole', 'shots'));
  await until(page, 'the end', () => window.quaderrollenDebug.current().exitCode !== null, 60000);
  const run = await page.evaluate(() => window.quaderrollenDebug.current());
  if (run.exitCode !== 0) throw new Error(`exit code ${run.exitCode}`);
  await expectCanvas(page, path.join(referenceDir, 'whole', 'shots', 'final.png'));
  expectSameLines(run.trace, trace.map(([, line]) => line), 'the trace');
  if (page.problems.length > 0) throw new Error(`page errors: ${page.problems.join('; ')}`);
  await page.close();
});

// Each note's divisor, sounding and silent ticks as handed to the audio side.
test('sound: the notes as the headless runner plays them', async (context, url) => {
  const script = readScript(path.join(referenceDir, 'sound.script'));
  const trace = readTrace(path.join(referenceDir, 'sound', 'trace'));
  const page = await openGame(context, url);
  await start(page);
  for (const command of script) {
    if (command.kind === 'key') {
      await typeKey(page, command.name, { lines: linesBefore(trace, command.at), quietly: true });
    }
  }
  await ready(page, trace.length, true, 'the last sound to end');
  const run = await page.evaluate(() => window.quaderrollenDebug.current());
  const want = notesOf(readSpeakerLog(path.join(referenceDir, 'sound', 'speaker')));
  const got = notesOf(run.tones);
  const sounding = want.reduce((n, r) => n + r.length, 0);
  if (sounding < 20) throw new Error(`the reference has only ${sounding} notes`);
  for (const runs of [got, want]) {
    for (const notes of runs) notes[notes.length - 1][2] = null;
  }
  expectSameLines(got.map((r) => JSON.stringify(r)), want.map((r) => JSON.stringify(r)), 'the notes');
  // The sounding ticks reached Web Audio as samples at the context's rate.
  if (!run.audioClock) throw new Error('the sound never ran on the audio clock');
  const soundingTicks = want.flat().reduce((n, [, ticks]) => n + ticks, 0);
  const soundingSamples = (soundingTicks * 2048 * run.rate) / 1193180;
  if (run.samplesPlayed < soundingSamples) {
    throw new Error(`${run.samplesPlayed} samples handed to Web Audio for ${soundingSamples.toFixed(0)} sounding`);
  }
  await page.close();
});

// The sound control writes "levnum" byte for byte as the setup tool does;
// the next run, a fresh module instance, reads it at its start.
test('sound control: the next start reads its levnum', async (context, url) => {
  const quiet = readTrace(path.join(referenceDir, 'quiet', 'trace'));
  const quietMenu = quiet.map(([, line]) => line);
  const menu = readTrace(path.join(referenceDir, 'whole', 'trace')).findIndex(([, l]) => l.startsWith('key')) ;
  const page = await openGame(context, url);
  await start(page);
  for (const name of ['Down', 'Down', 'Enter']) await typeKey(page, name, { lines: menu });  // Quit
  await until(page, 'the end', () => window.quaderrollenDebug.current().exitCode !== null, 30000);
  await page.click('#sound');
  const label = await page.$eval('#sound', (b) => b.textContent);
  if (label !== 'Ton: aus') throw new Error(`the control shows ${label}`);
  await page.click('#restart');
  await until(page, 'the second run', () => window.quaderrollenDebug.runs.length === 2);
  await ready(page, quietMenu.length, true, 'the quiet menu');
  const [first, second] = await page.evaluate(() => window.quaderrollenDebug.runs);
  if (first.levnum !== setupLevnum(true)) throw new Error(`first run read ${JSON.stringify(first.levnum)}`);
  if (second.levnum !== setupLevnum(false)) throw new Error(`second run read ${JSON.stringify(second.levnum)}`);
  expectSameLines(second.trace, quietMenu, 'the quiet start');
  if (second.tones.length !== 0) throw new Error(`the quiet run sounded: ${JSON.stringify(second.tones)}`);
  await page.close();
});

// After a fatal error the last text screen stays on the canvas.
test('fatal error: the last screen stays', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const menu = trace.findIndex(([, l]) => l.startsWith('key'));
  const want = Number(fs.readFileSync(path.join(referenceDir, 'fatal', 'exit'), 'utf8'));
  const page = await openGame(context, url);
  await page.evaluate(async () => {
    const module = await window.quaderrollenDebug.module();
    module.FS.writeFile('/data/l1', 'x\r\n');
  });
  await start(page);
  await typeKey(page, 'Enter', { lines: menu });
  await until(page, 'the end', () => window.quaderrollenDebug.current().exitCode !== null, 30000);
  const exitCode = await page.evaluate(() => window.quaderrollenDebug.current().exitCode);
  if (exitCode !== want || want < 1 || want > 254) throw new Error(`exit code ${exitCode}, headless ${want}`);
  await expectCanvas(page, path.join(referenceDir, 'fatal', 'shots', 'final.png'));
  await page.close();
});

// Ctrl+Break ends the run and nothing more is drawn.
test('break: the canvas keeps what it showed', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const level = linesBefore(trace, 5500);
  const page = await openGame(context, url);
  await start(page);
  await typeKey(page, 'Enter', { lines: trace.findIndex(([, l]) => l.startsWith('key')) });
  await ready(page, level);
  const shown = await page.evaluate(() => Array.from(window.quaderrollenDebug.picture().data).join(','));
  await typeKey(page, 'CtrlBreak');
  // As on the PC, the game notices the break at its next keystroke.
  await typeKey(page, 'Right');
  await until(page, 'the end', () => window.quaderrollenDebug.current().exitCode !== null, 30000);
  const after = await page.evaluate(() => Array.from(window.quaderrollenDebug.picture().data).join(','));
  const exitCode = await page.evaluate(() => window.quaderrollenDebug.current().exitCode);
  if (exitCode !== 255) throw new Error(`exit code ${exitCode}`);
  if (after !== shown) throw new Error('the canvas changed after the break');
  const restart = await page.$eval('#restart', (b) => !b.hidden);
  if (!restart) throw new Error('no restart button');
  await page.close();
});

// On a touch screen the page shows arrow, Enter and Esc buttons that type as
// the keys do; the keys the game uses never scroll the page.
test('touch buttons and keys that do not scroll', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const menu = trace.findIndex(([, l]) => l.startsWith('key'));
  const page = await context.newPage();
  await page.emulate({ viewport: { width: 800, height: 600, hasTouch: true, isMobile: true }, userAgent: '' });
  await page.goto(url);
  await until(page, 'the module', () => window.quaderrollenDebug && window.quaderrollenDebug.runs.length > 0);
  const shown = await page.$eval('#touch', (t) => getComputedStyle(t).display !== 'none');
  if (!shown) throw new Error('no touch buttons on a touch screen');
  await page.tap('#prompt');
  await until(page, 'the game to start', () => window.quaderrollenDebug.current().levnum !== null);
  await ready(page, menu);
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener('keydown', (e) => window.prevented.push([e.code, e.defaultPrevented]));
  });
  await page.tap('#touch button[data-code="ArrowDown"]');
  await ready(page, menu + 1);
  for (const key of ['ArrowUp', 'ArrowDown', 'Space', 'PageDown', 'Tab']) await page.keyboard.press(key);
  await ready(page, menu + 1);
  const run = await page.evaluate(() => window.quaderrollenDebug.current());
  if (run.trace[menu] !== 'key 0,80') throw new Error(`the Down button gave ${run.trace[menu]}`);
  const prevented = await page.evaluate(() => window.prevented);
  const scrolling = prevented.filter(([, p]) => !p).map(([code]) => code);
  if (prevented.length !== 5 || scrolling.length > 0) throw new Error(`left to the browser: ${JSON.stringify(prevented)}`);
  await page.close();
});

// --- what the player sees ------------------------------------------------------

// The screen canvas as a screenshot shows it, decoded in the page next to
// the game's own picture: both as [width, height, RGBA bytes]. The tests run
// at a device pixel ratio of 1, so CSS pixels are device pixels.
async function shownAndPicture(page) {
  const rect = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  if (rect.width === 0 || rect.height === 0) throw new Error('nothing shown');
  const png = await page.screenshot({ clip: rect, encoding: 'base64' });
  return { rect, png };
}

// In the page: the screenshot's pixels and the game's picture, for a check
// given as a function of both.
const kDecodeShown = `
  async function decodeShown(base64) {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, bitmap.width, bitmap.height);
  }`;

// Every pixel shown against the game's picture enlarged by whole multiples
// (the largest that fit the box on each side) and then filtered bilinearly
// to the box: inside an enlarged pixel it has that pixel's colour, and only
// where two of them meet is it blended. Returns the problem in words, or
// null.
async function sharpProblem(page, png) {
  return page.evaluate(async (base64, decoder) => {
    const decodeShown = new Function(`${decoder}; return decodeShown;`)();
    const shown = await decodeShown(base64);
    const picture = window.quaderrollenDebug.picture();
    // For each output pixel on one side: the two enlarged pixels a bilinear
    // filter reads, as picture pixels, and the second one's weight.
    const side = (n, out) => {
      const scale = Math.max(1, Math.floor(out / n));
      const enlarged = n * scale;
      const reads = [];
      for (let o = 0; o < out; o++) {
        const u = Math.min(Math.max((o + 0.5) * enlarged / out - 0.5, 0), enlarged - 1);
        const a = Math.floor(u);
        reads.push([Math.floor(a / scale), Math.floor(Math.min(a + 1, enlarged - 1) / scale), u - a]);
      }
      return reads;
    };
    const columns = side(picture.width, shown.width);
    const rows = side(picture.height, shown.height);
    const p = picture.data;
    let wrong = 0;
    let first = null;
    for (let y = 0; y < shown.height; y++) {
      const [top, bottom, down] = rows[y];
      for (let x = 0; x < shown.width; x++) {
        const [left, right, across] = columns[x];
        const at = (y * shown.width + x) * 4;
        for (let c = 0; c < 3; c++) {
          const near = [p[(top * picture.width + left) * 4 + c], p[(top * picture.width + right) * 4 + c],
            p[(bottom * picture.width + left) * 4 + c], p[(bottom * picture.width + right) * 4 + c]];
          // The browser's filter weighs in sixteenths of a pixel: the value
          // lies within what weights 1/16 either side would give.
          const values = [];
          for (const a of [Math.max(0, across - 1 / 16), Math.min(1, across + 1 / 16)]) {
            for (const d of [Math.max(0, down - 1 / 16), Math.min(1, down + 1 / 16)]) {
              const upper = near[0] + (near[1] - near[0]) * a;
              const lower = near[2] + (near[3] - near[2]) * a;
              values.push(upper + (lower - upper) * d);
            }
          }
          const v = shown.data[at + c];
          if (v < Math.min(...values) - 2 || v > Math.max(...values) + 2) {
            wrong++;
            if (!first) first = `(${x}, ${y}) has ${v}, not ${values.map((w) => w.toFixed(1)).join(' to ')}`;
          }
        }
      }
    }
    return wrong === 0 ? null : `${wrong} values out of place, the first at ${first}`;
  }, png, kDecodeShown);
}

// The menu (320 x 200) and the first level (640 x 480) fill the same 4:3
// box, as large as the page allows, and stay sharp: whole multiples where
// they fit (1280 x 960: the level twice, the menu four times its pixels),
// the fraction blended only at the edges of enlarged pixels (1280 x 800).
test('every screen in the same box, as large as the page allows, sharp', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const menu = trace.findIndex(([, l]) => l.startsWith('key'));
  const page = await openGame(context, url);
  // The stage leaves 3em (48 pixels) for the buttons below it.
  const pages = [{ width: 1280, height: 800, box: [1002, 752] }, { width: 1280, height: 1008, box: [1280, 960] }];
  const sizes = {};
  await start(page);
  for (const [screen, lines] of [['menu', menu], ['level', menu + 1]]) {
    if (screen === 'level') await typeKey(page, 'Enter', { lines: menu });
    await ready(page, lines);
    for (const { width, height, box } of pages) {
      await page.setViewport({ width, height });
      // The page lays out again before the next frame.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const { rect, png } = await shownAndPicture(page);
      if (rect.width !== box[0] || rect.height !== box[1]) {
        throw new Error(`the ${screen} at ${width} x ${height} is ${rect.width} x ${rect.height}, not ${box.join(' x ')}`);
      }
      const key = `${width}x${height}`;
      sizes[key] = sizes[key] || [];
      sizes[key].push(`${rect.x},${rect.y},${rect.width},${rect.height}`);
      const problem = await sharpProblem(page, png);
      if (problem) throw new Error(`the ${screen} at ${width} x ${height}: ${problem}`);
    }
  }
  for (const [key, [inMenu, inLevel]] of Object.entries(sizes)) {
    if (inMenu !== inLevel) throw new Error(`at ${key} the menu is at ${inMenu}, the level at ${inLevel}`);
  }
  // With 1.5 device pixels to the CSS pixel the box is counted in device
  // pixels: 800 x 552 CSS pixels hold 1104 x 828 of them.
  await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1.5 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const dense = await page.$eval('#screen', (c) => [c.width, c.height, c.getBoundingClientRect().width].join(' '));
  if (dense !== '1104 828 736') throw new Error(`at a ratio of 1.5 the level is ${dense} (pixels, CSS width)`);
  await page.close();
});

// On a page narrower than the level (360 pixels, a phone) the status bar is
// shrunk smoothly: each pixel the average of the area it covers, so no row
// or column of a letter is dropped.
test('a narrow page: the status bar shrunk smoothly', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const menu = trace.findIndex(([, l]) => l.startsWith('key'));
  const page = await openGame(context, url);
  await page.setViewport({ width: 360, height: 640 });
  await start(page);
  await typeKey(page, 'Enter', { lines: menu });
  await ready(page, menu + 1);
  const { rect, png } = await shownAndPicture(page);
  if (rect.width !== 360 || rect.height !== 270) throw new Error(`the level is ${rect.width} x ${rect.height}`);
  const problem = await page.evaluate(async (base64, decoder) => {
    const decodeShown = new Function(`${decoder}; return decodeShown;`)();
    const shown = await decodeShown(base64);
    const picture = window.quaderrollenDebug.picture();
    if (picture.width !== 640) return `the game showed a picture ${picture.width} wide`;
    // The part of picture pixel p (on a side of n) that output pixel o of
    // `out` covers, as a share of o's area.
    const share = (o, p, n, out) => {
      const from = (o * n) / out;
      const to = ((o + 1) * n) / out;
      return Math.max(0, Math.min(to, p + 1) - Math.max(from, p)) / (n / out);
    };
    let worst = 0;
    let where = '';
    // The status bar: rows 389 to 479 of the picture.
    for (let y = Math.ceil((389 * shown.height) / 480); y < shown.height; y++) {
      for (let x = 0; x < shown.width; x++) {
        for (let c = 0; c < 3; c++) {
          let want = 0;
          const py0 = Math.floor((y * 480) / shown.height);
          const px0 = Math.floor((x * 640) / shown.width);
          for (let py = py0; py < Math.min(480, py0 + 3); py++) {
            for (let px = px0; px < Math.min(640, px0 + 3); px++) {
              want += share(y, py, 480, shown.height) * share(x, px, 640, shown.width) *
                  picture.data[(py * 640 + px) * 4 + c];
            }
          }
          const diff = Math.abs(shown.data[(y * shown.width + x) * 4 + c] - want);
          if (diff > worst) {
            worst = diff;
            where = `(${x}, ${y}): ${shown.data[(y * shown.width + x) * 4 + c]}, the average ${want.toFixed(1)}`;
          }
        }
      }
    }
    return worst <= 6 ? null : `the status bar differs from a smooth shrink by up to ${worst.toFixed(1)} at ${where}`;
  }, png, kDecodeShown);
  if (problem) throw new Error(problem);
  await page.close();
});

// --- the sound button and the settings file -------------------------------------

// Waits for the page's module and the sound button's state, after which the
// page has taken over what an earlier version stored.
async function soundLabel(page) {
  await until(page, 'the module', () => window.quaderrollenDebug && window.quaderrollenDebug.runs.length > 0);
  return until(page, 'the sound button', () => {
    const button = document.getElementById('sound');
    return !button.hidden && button.textContent;
  });
}

// What the button shows for what is stored, and what the next run reads:
// the new page's choice ('quaderrollen.sound'), or the whole file an earlier
// page kept ('quaderrollen.levnum'), read as the game reads it: a second
// number of exactly 1 is sound, any other number silence (an empty line or
// a word reads as 0); a file the game could not read at all gives the
// shipped setting again.
test('sound button: what the game will do, from every stored value', async (context, url) => {
  const cases = [
    { stored: {}, label: 'Ton: an' },
    { stored: { sound: '1' }, label: 'Ton: an' },
    { stored: { sound: '0' }, label: 'Ton: aus' },
    { stored: { sound: 'ja' }, label: 'Ton: an' },
    { stored: { levnum: '22\r\n1\r\n' }, label: 'Ton: an' },
    { stored: { levnum: '22\r\n0\r\n' }, label: 'Ton: aus' },
    { stored: { levnum: '22\r\n7\r\n' }, label: 'Ton: aus' },
    { stored: { levnum: '22\r\n1.0\r\n' }, label: 'Ton: an' },
    { stored: { levnum: '22\r\n1e0\r\n' }, label: 'Ton: an' },
    { stored: { levnum: '22\r\n2\r\n' }, label: 'Ton: aus' },
    { stored: { levnum: '22\r\n\r\n' }, label: 'Ton: aus' },
    { stored: { levnum: '22 1' }, label: 'Ton: an' },
    { stored: { levnum: '22\r\n' }, label: 'Ton: an' },
    { stored: { levnum: '' }, label: 'Ton: an' },
    { stored: { levnum: 'x\r\n0\r\n' }, label: 'Ton: aus' },
    { stored: { levnum: '22' }, label: 'Ton: an' },
    { stored: { sound: '0', levnum: '22\r\n1\r\n' }, label: 'Ton: aus' },
  ];
  const page = await openGame(context, url);
  for (const { stored, label } of cases) {
    const what = JSON.stringify(stored);
    await page.evaluate((values) => {
      localStorage.clear();
      for (const [key, value] of Object.entries(values)) localStorage.setItem(`quaderrollen.${key}`, value);
    }, stored);
    await page.reload();
    const shown = await soundLabel(page);
    if (shown !== label) throw new Error(`${what}: the button shows ${shown}, not ${label}`);
    await start(page);
    const after = await page.evaluate(() => ({
      levnum: window.quaderrollenDebug.current().levnum,
      sound: localStorage.getItem('quaderrollen.sound'),
      old: localStorage.getItem('quaderrollen.levnum'),
    }));
    const levnum = setupLevnum(label === 'Ton: an');
    if (after.levnum !== levnum) throw new Error(`${what}: the run read ${JSON.stringify(after.levnum)}`);
    if (after.old !== null) throw new Error(`${what}: the earlier page's value stays`);
  }
  await page.close();
});

// A file an earlier page stored that the game cannot read no longer ends
// every start: the game reaches its menu.
test('a broken stored value: recovered, the game runs', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const menu = trace.findIndex(([, l]) => l.startsWith('key'));
  const page = await openGame(context, url);
  await page.evaluate(() => localStorage.setItem('quaderrollen.levnum', '22\r\n'));
  await page.reload();
  await soundLabel(page);
  await start(page);
  await ready(page, menu);
  const run = await page.evaluate(() => window.quaderrollenDebug.current());
  if (run.exitCode !== null) throw new Error(`the run ended with ${run.exitCode}`);
  expectSameLines(run.trace, trace.slice(0, menu).map(([, l]) => l), 'the start');
  await page.close();
});

// When the game ends on the file the page writes, the page says so in
// German and offers to reset its settings; the reset starts a run that
// works.
test('fatal error on the page\'s file: explained, settings reset', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const menu = trace.findIndex(([, l]) => l.startsWith('key'));
  const page = await openGame(context, url);
  await page.evaluate(() => localStorage.setItem('quaderrollen.sound', '0'));
  await page.reload();
  await soundLabel(page);
  // A settings file the game may not read, nor the page write.
  await page.evaluate(async () => {
    const module = await window.quaderrollenDebug.module();
    module.FS.chmod('/data/levnum', 0);
  });
  await start(page);
  await until(page, 'the end', () => window.quaderrollenDebug.current().exitCode !== null, 30000);
  const ended = await page.evaluate(() => ({
    run: window.quaderrollenDebug.current(),
    notice: !document.getElementById('notice').hidden && document.getElementById('notice').textContent,
    focus: document.activeElement.id,
  }));
  if (ended.run.failedFile !== 'levnum') throw new Error(`the run ended on ${JSON.stringify(ended.run.failedFile)}`);
  if (!ended.notice || !ended.notice.includes('„levnum“') || !ended.notice.includes(`Fehler ${ended.run.exitCode}`)) {
    throw new Error(`the page says ${JSON.stringify(ended.notice)}`);
  }
  if (ended.focus !== 'reset') throw new Error(`the focus is on ${JSON.stringify(ended.focus)}`);
  await page.keyboard.press('Enter');
  await until(page, 'the second run', () => window.quaderrollenDebug.runs.length === 2);
  await ready(page, menu);
  const after = await page.evaluate(() => ({
    run: window.quaderrollenDebug.current(),
    sound: localStorage.getItem('quaderrollen.sound'),
    notice: document.getElementById('notice').hidden,
    label: document.getElementById('sound').textContent,
  }));
  if (after.run.exitCode !== null || after.run.levnum !== setupLevnum(true)) {
    throw new Error(`the run after the reset read ${JSON.stringify(after.run.levnum)}, ended ${after.run.exitCode}`);
  }
  if (after.sound !== null || !after.notice || after.label !== 'Ton: an') {
    throw new Error(`after the reset: ${JSON.stringify(after)}`);
  }
  await page.close();
});

// A click in one tab shows in another, and the other's next click goes on
// from there.
test('sound button: a second tab follows', async (context, url) => {
  const first = await openGame(context, url);
  const second = await openGame(context, url);
  const labels = async () => [await soundLabel(first), await soundLabel(second)];
  const want = async (a, b, what) => {
    await until(second, what, (l) => document.getElementById('sound').textContent === l, 10000, b);
    await until(first, what, (l) => document.getElementById('sound').textContent === l, 10000, a);
    const [gotA, gotB] = await labels();
    if (gotA !== a || gotB !== b) throw new Error(`${what}: ${gotA} and ${gotB}`);
  };
  await want('Ton: an', 'Ton: an', 'both at the start');
  // A tab takes clicks only in front.
  await first.bringToFront();
  await first.click('#sound');
  await want('Ton: aus', 'Ton: aus', 'after the first tab\'s click');
  await second.bringToFront();
  await second.click('#sound');
  await want('Ton: an', 'Ton: an', 'after the second tab\'s click');
  await first.close();
  await second.close();
});

// --- levels of the player's own and from links -----------------------------------

const ownLevelKeys = (page) => page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('quaderrollen.level.')));

// The linked level (the shipped l5) in a fresh profile, played by its
// shortest solution: every screen and the trace as the headless runner
// plays its file as the one level of a game. Then the page's offer: again
// (Enter), and after Escape from the level, the game proper.
test('a level link: played as the headless runner plays its file', async (context, url) => {
  const hash = fs.readFileSync(path.join(referenceDir, 'link', 'hash'), 'utf8').trim();
  const trace = readTrace(path.join(referenceDir, 'link', 'trace'));
  const script = readScript(path.join(referenceDir, 'link.script'));
  const page = await openGame(context, url + hash);
  const link = await until(page, 'the link checked', () => window.quaderrollenDebug.link);
  if (link.problem) throw new Error(`the page says ${link.problem}`);
  await start(page);
  const levnum = await page.evaluate(() => window.quaderrollenDebug.current().levnum);
  if (levnum !== '1\r\n1\r\n') throw new Error(`the linked run read levnum ${JSON.stringify(levnum)}`);
  // The page itself types the two Enter keys of the script's start.
  await playAsScript(page, script.filter((c) => c.at > 0), trace, path.join(referenceDir, 'link', 'shots'));
  const run = await page.evaluate(() => window.quaderrollenDebug.current());
  if (run.left !== 'done') throw new Error(`the level was left as ${run.left}`);
  const winner = trace.findIndex(([, l]) => l.startsWith('putImage winner'));
  expectSameLines(run.trace.slice(0, winner + 1), trace.slice(0, winner + 1).map(([, l]) => l), 'the trace');
  const offered = await page.evaluate(() => !document.getElementById('offer').hidden && document.activeElement.id);
  if (offered !== 'offer-again') throw new Error(`after the level the focus is on ${JSON.stringify(offered)}`);
  // Again: the same level, from the title.
  await page.keyboard.press('Enter');
  await until(page, 'the second run', () => window.quaderrollenDebug.runs.length === 2);
  await ready(page, linesBefore(trace, 6000));
  await expectCanvas(page, path.join(referenceDir, 'link', 'shots', 'level.png'));
  await page.keyboard.press('Escape');
  await until(page, 'the level left', () => window.quaderrollenDebug.current().left, 30000);
  if ((await page.evaluate(() => window.quaderrollenDebug.current().left)) !== 'escape') throw new Error('not left by Escape');
  await page.click('#offer-game');
  await until(page, 'the game', () => window.quaderrollenDebug.runs.length === 3);
  await until(page, 'the game to start', () => window.quaderrollenDebug.current().levnum !== null);
  const after = await page.evaluate(() => ({ levnum: window.quaderrollenDebug.current().levnum, hash: location.hash }));
  if (after.levnum !== setupLevnum(true) || after.hash !== '') throw new Error(`the game after the link: ${JSON.stringify(after)}`);
  if ((await ownLevelKeys(page)).length !== 0) throw new Error('the linked level was kept');
  if (page.problems.length > 0) throw new Error(`page errors: ${page.problems.join('; ')}`);
  await page.close();
});

// A link that carries no level, or one the game cannot play, is explained
// in German; the start gesture then starts the game as ever.
test('a tampered link: said in German, the game still runs', async (context, url) => {
  const hash = fs.readFileSync(path.join(referenceDir, 'link', 'hash'), 'utf8').trim();
  const cells = hash.slice('#level=a'.length);
  const menu = readTrace(path.join(referenceDir, 'whole', 'trace')).findIndex(([, l]) => l.startsWith('key'));
  const whole = readTrace(path.join(referenceDir, 'whole', 'trace')).slice(0, menu).map(([, l]) => l);
  const cases = [
    { hash: `#level=a_${cells.slice(1)}`, says: 'Felder, die es im Spiel nicht gibt' },
    { hash: hash.slice(0, -1), says: 'unvollständig oder zu lang' },
    { hash: `#level=a${'A'.repeat(100000)}`, says: 'unvollständig oder zu lang' },
    { hash: `#level=a${cells.slice(0, 50)}%ZZ${cells.slice(53)}`, says: 'Zeichen, die in keinem Level' },
    { hash: `#level=a${cells.slice(0, 50)}+/=${cells.slice(53)}`, says: 'Zeichen, die in keinem Level' },
    { hash: `#level=b${cells}`, says: 'kein Level dieser Seite' },
    // Floor everywhere, a box in the last cell.
    { hash: `#level=a${'A'.repeat(55)}D`, says: 'nicht ringsum von Mauern' },
    { hash: `#level=a${'S'.repeat(56)}`, says: 'Startfeld' },
  ];
  for (const { hash: tampered, says } of cases) {
    const page = await openGame(context, url + tampered);
    const link = await until(page, 'the link checked', () => window.quaderrollenDebug.link);
    const notice = await page.$eval('#notice', (n) => !n.hidden && n.textContent);
    if (!link.problem || !notice || !notice.includes(says)) {
      throw new Error(`${tampered.slice(0, 80)}: the page says ${JSON.stringify(notice)}`);
    }
    await start(page);
    await ready(page, menu);
    const run = await page.evaluate(() => window.quaderrollenDebug.current());
    if (run.levnum !== setupLevnum(true)) throw new Error(`${tampered.slice(0, 80)}: the game read ${JSON.stringify(run.levnum)}`);
    expectSameLines(run.trace, whole, 'the start');
    if (page.problems.length > 0) throw new Error(`page errors: ${page.problems.join('; ')}`);
    await page.close();
  }
});

// An own l1 (the shipped l5, one number a line) uploaded takes the shipped
// one's place and a level past 22 extends the game; a file the game cannot
// read is refused. The download is the file `werkzeug level make` writes.
test('own levels: uploaded, played, downloaded as level make writes them', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'own', 'trace'));
  const page = await openGame(context, url);
  await page.click('#levels-button');
  const upload = async (file) => {
    const before = await page.$eval('#levels-status', (s) => s.textContent);
    const input = await page.$('#levels-file');
    await input.uploadFile(file);
    await until(page, 'the upload', (b) => document.getElementById('levels-status').textContent !== b, 10000, before);
    return page.$eval('#levels-status', (s) => s.textContent);
  };
  const uploads = path.join(referenceDir, 'own', 'upload');
  const broken = await upload(path.join(uploads, 'l2'));
  if (!broken.includes('kein spielbares Level') || !broken.includes('112 Zahlen')) throw new Error(`l2: ${broken}`);
  const first = await upload(path.join(uploads, 'l1'));
  if (!first.includes('„l1“')) throw new Error(`l1: ${first}`);
  const extra = path.join(fs.mkdtempSync(path.join(referenceDir, 'upload-')), 'mein level.txt');
  fs.copyFileSync(path.join(uploads, 'l1'), extra);
  const second = await upload(extra);
  if (!second.includes('„l23“')) throw new Error(`mein level.txt: ${second}`);
  const listed = await page.$$eval('#levels-list li', (items) => items.map((i) => i.dataset.name));
  if (listed.join(' ') !== 'l1 l23') throw new Error(`the list shows ${listed.join(' ')}`);

  const downloads = fs.mkdtempSync(path.join(referenceDir, 'downloads-'));
  const cdp = await page.browser().target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
  await page.click('#levels-list li[data-name="l1"] button');
  const file = path.join(downloads, 'l1');
  const started = Date.now();
  while (!fs.existsSync(file) && Date.now() - started < 20000) await sleep(50);
  const made = fs.readFileSync(path.join(referenceDir, 'own', 'made'));
  if (!fs.existsSync(file) || !fs.readFileSync(file).equals(made)) throw new Error('the download differs from level make\'s file');
  await cdp.detach();

  await page.click('#levels-close');
  await start(page);
  const levnum = await page.evaluate(() => window.quaderrollenDebug.current().levnum);
  if (levnum !== '23\r\n1\r\n') throw new Error(`the run read levnum ${JSON.stringify(levnum)}`);
  await typeKey(page, 'Enter', { lines: linesBefore(trace, 4000) });
  await expectCanvas(page, path.join(referenceDir, 'own', 'shots', 'level.png'), linesBefore(trace, 7000));
  if (page.problems.length > 0) throw new Error(`page errors: ${page.problems.join('; ')}`);
  await page.close();
});

// --- the level editor ----------------------------------------------------------

// The editor has taken every key and pointer event, its verdict is decided
// (it idles instead of searching on) and the screen is shown, with nothing
// traced since it last said so.
async function editorSettled(page, what) {
  await until(page, what, () => {
    const debug = window.quaderrollenDebug;
    const run = debug.current();
    if (run.exitCode !== null) return true;
    return debug.sleeping() && debug.pending() === 0 && debug.pointerPending() === 0 && run.last !== null &&
        run.last.keys === 0 && run.last.polling && !run.last.dirty && run.last.traceLength === run.trace.length;
  }, 60000);
}

// A point of the 640 x 480 picture on the page, however the canvas is scaled.
async function onScreen(page, x, y) {
  return page.$eval('#screen', (canvas, px, py) => {
    const rect = canvas.getBoundingClientRect();
    return [rect.left + (px + 0.5) * rect.width / 640, rect.top + (py + 0.5) * rect.height / 480];
  }, x, y);
}

async function pressKey(page, name) {
  const ctrl = /^Ctrl\+(.)$/.exec(name);
  if (ctrl) {
    await page.keyboard.down('Control');
    await page.keyboard.press(`Key${ctrl[1]}`);
    await page.keyboard.up('Control');
  } else {
    await page.keyboard.press(kKeys[name] || name);
  }
}

// The editor's touch buttons for the keys a touch screen has not.
const kTouchButtons = { 'Ctrl+Z': 'KeyZ', 'Ctrl+Y': 'KeyY', F2: 'F2', F8: 'F8', F9: 'F9', PageUp: 'PageUp',
  PageDown: 'PageDown', Escape: 'Escape' };

// One script command in the page's editor, by the browser's own key and
// mouse events, or with `touch` by taps on the canvas and the touch buttons.
async function editorCommand(page, command, touch) {
  if (touch && command.kind === 'key') {
    await page.tap(`#touch button[data-code="${kTouchButtons[command.name]}"]`);
  } else if (touch && command.kind === 'click') {
    const [x, y] = await onScreen(page, command.x, command.y);
    await page.touchscreen.tap(x, y);
  } else if (command.kind === 'key') {
    await pressKey(page, command.name);
  } else if (command.kind === 'click') {
    const [x, y] = await onScreen(page, command.x, command.y);
    await page.mouse.click(x, y, { button: command.button });
  } else if (command.kind === 'drag') {
    const [x1, y1] = await onScreen(page, ...command.from);
    const [x2, y2] = await onScreen(page, ...command.to);
    await page.mouse.move(x1, y1);
    await page.mouse.down();
    await page.mouse.move(x2, y2, { steps: 5 });
    await page.mouse.up();
  }
}

const verdictsOf = (lines) => lines.filter((l) => l.startsWith('verdict '));
const savesOf = (lines) => lines.filter((l) => l.startsWith('saved '));

// The script's commands in the page's editor, each group (the commands at
// one moment) once the editor has settled on what the headless runner had
// reached before it: as many verdicts (a drag in the browser may be judged
// on its way too, so at least as many), the same last verdict, the same
// saves. Shots are compared with the runner's.
async function drawAsScript(page, script, trace, shots, { touch = false } = {}) {
  const at = [...new Set(script.map((c) => c.at)), Infinity];
  for (let i = 0; i < at.length; i++) {
    const before = trace.filter(([ms]) => ms < at[i]).map(([, l]) => l);
    const verdicts = verdictsOf(before);
    const saves = savesOf(before);
    await until(page, `the editor at ${at[i]} ms`, (count, last, saved) => {
      const lines = window.quaderrollenDebug.current().trace;
      const got = lines.filter((l) => l.startsWith('verdict '));
      return got.length >= count && got[got.length - 1] === last &&
          lines.filter((l) => l.startsWith('saved ')).join() === saved;
    }, 60000, verdicts.length, verdicts[verdicts.length - 1], saves.join());
    await editorSettled(page, `the editor to settle at ${at[i]} ms`);
    for (const command of script.filter((c) => c.at === at[i])) {
      if (command.kind === 'shot') {
        await expectCanvas(page, path.join(shots, `${command.name}.png`));
      } else {
        await editorCommand(page, command, touch);
      }
    }
  }
}

// A level drawn in the page's editor by keys and the mouse, judged and
// saved as the headless runner does it; the saved level is the player's own
// l1, downloaded as `level make` writes it, and the game in the page plays
// it to its end as the runner plays that file.
test('the editor in the page: drawn, judged, saved, downloaded, played', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'edit', 'trace'));
  const script = readScript(path.join(referenceDir, 'edit.script'));
  const page = await openGame(context, url);
  await page.click('#mode-edit');
  await until(page, 'the editor to start', () => {
    const run = window.quaderrollenDebug.current();
    return run.mode === 'edit' && run.levnum !== null;
  });
  const pressed = await page.$eval('#mode-edit', (b) => b.getAttribute('aria-pressed'));
  if (pressed !== 'true') throw new Error('the Baukasten button does not show the mode');
  await drawAsScript(page, script.filter((c) => !(c.kind === 'key' && c.name === 'Escape')), trace,
    path.join(referenceDir, 'edit', 'shots'));
  const made = fs.readFileSync(path.join(referenceDir, 'edit', 'made'));
  const kept = await page.evaluate(() => localStorage.getItem('quaderrollen.level.l1'));
  if (kept !== made.toString('latin1')) throw new Error(`the page keeps ${JSON.stringify(kept)}`);

  const downloads = path.resolve(fs.mkdtempSync(path.join(referenceDir, 'edit-downloads-')));
  const cdp = await page.browser().target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
  await page.click('#levels-button');
  await page.click('#levels-list li[data-name="l1"] button');
  const file = path.join(downloads, 'l1');
  const started = Date.now();
  while (!fs.existsSync(file) && Date.now() - started < 20000) await sleep(50);
  if (!fs.existsSync(file) || !fs.readFileSync(file).equals(made)) throw new Error('the download differs from level make\'s file');
  await cdp.detach();
  await page.click('#levels-close');

  const play = readTrace(path.join(referenceDir, 'edit-play', 'trace'));
  const playScript = readScript(path.join(referenceDir, 'edit-play.script'));
  await page.click('#mode-play');
  await until(page, 'the game to start', () => {
    const run = window.quaderrollenDebug.current();
    return run.mode === 'play' && run.levnum !== null;
  });
  await playAsScript(page, playScript, play, path.join(referenceDir, 'edit-play', 'shots'));
  const run = await page.evaluate(() => window.quaderrollenDebug.current());
  const n = linesBefore(play, playScript[playScript.length - 1].at);
  expectSameLines(run.trace.slice(0, n), play.slice(0, n).map(([, l]) => l), 'the game\'s trace');
  if (page.problems.length > 0) throw new Error(`page errors: ${page.problems.join('; ')}`);
  await page.close();
});

// On a touch screen the board and the tile strip take taps, and the
// editor's own touch buttons (shown in the editor only; the game keeps its
// arrows, Enter and Esc) undo, redo and save: the same screens and the same
// saved file as the headless runner's mouse and keys.
test('the editor by touch: taps, undo, redo and save buttons', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'edit-touch', 'trace'));
  const script = readScript(path.join(referenceDir, 'edit-touch.script'));
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.emulate({ viewport: { width: 800, height: 600, hasTouch: true, isMobile: true }, userAgent: '' });
  await page.goto(url);
  await until(page, 'the module', () => window.quaderrollenDebug && window.quaderrollenDebug.runs.length > 0);
  const editButtons = () => page.$eval('#touch-edit', (t) => getComputedStyle(t).display !== 'none');
  if (await editButtons()) throw new Error('the game shows the editor\'s touch buttons');
  await page.tap('#mode-edit');
  await until(page, 'the editor to start', () => {
    const run = window.quaderrollenDebug.current();
    return run.mode === 'edit' && run.levnum !== null;
  });
  if (!(await editButtons())) throw new Error('the editor shows no touch buttons of its own');
  await drawAsScript(page, script.filter((c) => !(c.kind === 'key' && c.name === 'Escape')), trace,
    path.join(referenceDir, 'edit-touch', 'shots'), { touch: true });
  const kept = await page.evaluate(() => localStorage.getItem('quaderrollen.level.l1'));
  const saved = fs.readFileSync(path.join(referenceDir, 'edit-touch', 'saved'), 'latin1');
  if (kept !== saved) throw new Error(`the page keeps ${JSON.stringify(kept)}`);
  await page.tap('#touch button[data-code="Escape"]');
  await until(page, 'the editor to end', () => window.quaderrollenDebug.current().exitCode === 0, 30000);
  await page.tap('#mode-play');
  await until(page, 'the game to start', () => window.quaderrollenDebug.current().mode === 'play');
  if (await editButtons()) throw new Error('back in the game, the editor\'s touch buttons stay');
  if (problems.length > 0) throw new Error(`page errors: ${problems.join('; ')}`);
  await page.close();
});

// A linked level, left with Escape, opened from the page's offer in the
// editor as a new level: nothing of the player's own is written until it
// is saved there, as the level past the last; then played in the editor
// to its end, and the game's next start counts it.
test('a linked level in the editor: edited, saved as a new level, played', async (context, url) => {
  const hash = fs.readFileSync(path.join(referenceDir, 'link', 'hash'), 'utf8').trim();
  const linkTrace = readTrace(path.join(referenceDir, 'link', 'trace'));
  const solution = fs.readFileSync(path.join(referenceDir, 'link', 'solution'), 'utf8').trim();
  const page = await openGame(context, url + hash);
  await until(page, 'the link checked', () => window.quaderrollenDebug.link);
  await start(page);
  await ready(page, linesBefore(linkTrace, 6000));
  await page.keyboard.press('Escape');
  await until(page, 'the level left', () => window.quaderrollenDebug.current().left === 'escape', 30000);
  await page.click('#offer-edit');
  await until(page, 'the editor to start', () => {
    const run = window.quaderrollenDebug.current();
    return run.mode === 'edit' && run.levnum !== null;
  });
  await until(page, 'the verdict', () => window.quaderrollenDebug.current().trace.some((l) => l.startsWith('verdict ')));
  await editorSettled(page, 'the editor to settle');
  const first = await page.evaluate(() => window.quaderrollenDebug.current().trace.filter((l) => l.startsWith('verdict ')));
  if (first.length !== 1 || !first[0].startsWith(`verdict solvable ${solution.length} `)) {
    throw new Error(`the editor's verdict: ${first}`);
  }
  if ((await ownLevelKeys(page)).length !== 0) throw new Error('the linked level was kept before it was saved');

  // Blank on the start cell (it stays walkable), then saved: a new level.
  await pressKey(page, '1');
  await until(page, 'the second verdict', () => window.quaderrollenDebug.current().trace.filter((l) => l.startsWith('verdict ')).length === 2);
  await pressKey(page, 'F2');
  await until(page, 'the save', () => window.quaderrollenDebug.current().saved.length === 1);
  const saved = await page.evaluate(() => window.quaderrollenDebug.current().saved);
  if (saved.join() !== 'l23') throw new Error(`saved as ${saved}`);
  const rows = fs.readFileSync(path.join(referenceDir, 'own', 'made'), 'latin1').split('\r\n');
  const second = rows[1].split(' ');
  second[1] = '1';
  rows[1] = second.join(' ');
  const kept = await page.evaluate(() => localStorage.getItem('quaderrollen.level.l23'));
  if (kept !== rows.join('\r\n')) throw new Error(`the page keeps ${JSON.stringify(kept)}`);

  // Played in the editor to its end by the shortest solution.
  await editorSettled(page, 'the editor to settle after the save');
  await pressKey(page, 'F9');
  const arrows = { l: 'Left', r: 'Right', u: 'Up', d: 'Down' };
  for (const letter of solution.toLowerCase()) {
    await ready(page, 0);
    await page.keyboard.press(kKeys[arrows[letter]]);
  }
  await until(page, 'the level done', () => window.quaderrollenDebug.current().trace.some((l) => l.includes('Level geschafft.')), 60000);
  await editorSettled(page, 'the editor after the play');
  await pressKey(page, 'Escape');
  await until(page, 'the editor to end', () => window.quaderrollenDebug.current().exitCode === 0, 30000);
  await page.click('#mode-play');
  await until(page, 'the game to start', () => {
    const run = window.quaderrollenDebug.current();
    return run.mode === 'play' && run.levnum !== null;
  });
  const after = await page.evaluate(() => ({ levnum: window.quaderrollenDebug.current().levnum, hash: location.hash }));
  if (after.levnum !== '23\r\n1\r\n' || after.hash !== '') throw new Error(`the game after the editor: ${JSON.stringify(after)}`);
  if ((await ownLevelKeys(page)).join() !== 'quaderrollen.level.l23') throw new Error(`own levels: ${await ownLevelKeys(page)}`);
  if (page.problems.length > 0) throw new Error(`page errors: ${page.problems.join('; ')}`);
  await page.close();
});

// While a level that takes a while is searched, the editor in the page
// still takes keys and draws: the cursor moves on the screen before the
// verdict comes, and the verdict is the shortest solution's.
test('the editor keeps taking keys while it searches', async (context, url) => {
  const hash = fs.readFileSync(path.join(referenceDir, 'long-search', 'hash'), 'utf8').trim();
  const solution = fs.readFileSync(path.join(referenceDir, 'long-search', 'solution'), 'utf8').trim();
  const page = await openGame(context, url + hash);
  const link = await until(page, 'the link checked', () => window.quaderrollenDebug.link);
  if (link.problem) throw new Error(`the page says ${link.problem}`);
  await page.click('#mode-edit');
  await until(page, 'the search', () => {
    const run = window.quaderrollenDebug.current();
    return run.mode === 'edit' && run.trace.some((l) => /^print "pr.fe \.\.\./.test(l));
  });
  await page.keyboard.press('ArrowRight');
  const trace = await until(page, 'the verdict', () => {
    const lines = window.quaderrollenDebug.current().trace;
    return lines.some((l) => l.startsWith('verdict ')) && lines;
  }, 120000);
  const key = trace.indexOf('key 0,77');
  const verdict = trace.findIndex((l) => l.startsWith('verdict '));
  const cursor = trace.findIndex((l, i) => i > key && l.startsWith('putImage zeiger'));
  if (key < 0 || cursor < 0 || cursor > verdict) {
    throw new Error(`the key at line ${key}, the cursor drawn at ${cursor}, the verdict at ${verdict}`);
  }
  if (!trace[verdict].startsWith(`verdict solvable ${solution.length} `)) throw new Error(`the verdict: ${trace[verdict]}`);
  if (page.problems.length > 0) throw new Error(`page errors: ${page.problems.join('; ')}`);
  await page.close();
});

// --- offline, installable, a new build, a sub-path ------------------------------

// The menu reached as ever, from the start.
async function playsToMenu(page, what) {
  const whole = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const menu = whole.findIndex(([, l]) => l.startsWith('key'));
  await until(page, `the module (${what})`, () => window.quaderrollenDebug && window.quaderrollenDebug.runs.length > 0);
  await start(page);
  await ready(page, menu);
  const run = await page.evaluate(() => window.quaderrollenDebug.current());
  expectSameLines(run.trace, whole.slice(0, menu).map(([, l]) => l), `the start (${what})`);
}

// Waits until the service worker controls the page and holds its build.
async function offlineReady(page) {
  await until(page, 'the service worker', async () => {
    if (!navigator.serviceWorker.controller) return false;
    const build = document.querySelector('meta[name="quaderrollen-build"]').content;
    return (await caches.keys()).includes(`quaderrollen-${build}`);
  }, 30000);
}

// A copy of the build with one file changed, as the next build would be:
// a new build name everywhere the old one stood.
function nextBuild(dir) {
  const copy = fs.mkdtempSync(path.join(referenceDir, 'next-build-'));
  fs.cpSync(pageDir, copy, { recursive: true });
  const old = /content="([0-9a-f]+)"/.exec(fs.readFileSync(path.join(copy, 'index.html'), 'utf8'))[1];
  const build = old.split('').reverse().join('');
  for (const name of ['index.html', 'offline.js']) {
    const file = path.join(copy, name);
    fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replaceAll(old, build));
  }
  fs.appendFileSync(path.join(copy, 'spiel_page.js'), '\nwindow.quaderrollenNextBuild = true;\n');
  return { dir: copy, build };
}

// After one visit the page plays with its server gone; a new build is what
// the next visit gets, every file of it, and then that one plays offline.
test('offline after one visit, and a new build served whole', async (context) => {
  let server = await serve(pageDir);
  const port = server.address().port;
  const address = `http://127.0.0.1:${port}/?debug`;
  const page = await openGame(context, address);
  await offlineReady(page);
  await stop(server);
  await page.reload();
  await playsToMenu(page, 'offline');

  const next = nextBuild(pageDir);
  server = await serve(next.dir, () => {}, { port });
  await page.reload();
  await playsToMenu(page, 'the next build');
  const loaded = await page.evaluate(() => ({
    marked: window.quaderrollenNextBuild === true,
    files: performance.getEntriesByType('resource').map((e) => e.name).filter((n) => n.includes('?v=')),
  }));
  const foreign = loaded.files.filter((n) => !n.endsWith(`?v=${next.build}`));
  if (!loaded.marked || loaded.files.length < 7 || foreign.length > 0) {
    throw new Error(`the next visit loaded ${JSON.stringify(loaded)}`);
  }
  await offlineReady(page);
  await stop(server);
  await page.reload();
  await playsToMenu(page, 'the next build offline');
  if (!(await page.evaluate(() => window.quaderrollenNextBuild === true))) throw new Error('offline, the old build came back');
  await page.close();
});

// Chromium's own check of the manifest and of what installing needs (in
// the browser's own profile: nothing installs from a private one).
test('installable: the manifest as Chromium reads it', async (context, url) => {
  const page = await openGame(context.browser().defaultBrowserContext(), url);
  await offlineReady(page);
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send('Page.getAppManifest');
  if (manifest.errors.length > 0 || !manifest.data) throw new Error(`manifest: ${JSON.stringify(manifest.errors)}`);
  const parsed = JSON.parse(manifest.data);
  if (parsed.display !== 'standalone' || parsed.icons.length !== 2) throw new Error(`manifest: ${manifest.data}`);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  if (installabilityErrors.length > 0) throw new Error(`not installable: ${JSON.stringify(installabilityErrors)}`);
  await page.close();
});

// Served from a part of a site, the page loads only from there.
test('from a sub-path of a site', async (context) => {
  const server = await serve(pageDir, () => {}, { prefix: '/sub/' });
  const page = await openGame(context, `http://127.0.0.1:${server.address().port}/sub/?debug`);
  await playsToMenu(page, '/sub/');
  await offlineReady(page);
  if (page.problems.length > 0) throw new Error(`page errors: ${page.problems.join('; ')}`);
  await page.close();
  await stop(server);
});

// --- served wrong, and the end -------------------------------------------------

// Opened as a file, the page says in German that it needs a web server, and
// how to get one; a key changes nothing.
test('opened from a file: the page says how to serve it', async (context) => {
  const page = await context.newPage();
  await page.goto(`file://${path.resolve(pageDir, 'index.html')}`);
  await page.keyboard.press('Enter');
  await sleep(200);
  const text = await page.$eval('#prompt', (p) => !p.hidden && p.textContent);
  if (!text || !text.includes('Webserver') || !text.includes('scripts/web.sh')) {
    throw new Error(`the page shows ${JSON.stringify(text)}`);
  }
  await page.close();
});

// After the end a keyboard alone starts again: Enter on the focused
// "Neu starten", or any key once Shift+Tab has moved the focus on.
test('after the end: a new game by keyboard', async (context, url) => {
  const trace = readTrace(path.join(referenceDir, 'whole', 'trace'));
  const menu = trace.findIndex(([, l]) => l.startsWith('key'));
  const page = await openGame(context, url);
  await start(page);
  for (const [runs, how] of [[1, 'Enter'], [2, 'Shift+Tab, then x']]) {
    await ready(page, menu);
    for (const name of ['Down', 'Down', 'Enter']) await typeKey(page, name, { lines: menu });  // Quit
    await until(page, 'the end', () => window.quaderrollenDebug.current().exitCode !== null, 30000);
    const focus = await page.evaluate(() => document.activeElement.id);
    if (focus !== 'restart') throw new Error(`after run ${runs} the focus is on ${JSON.stringify(focus)}`);
    if (how === 'Enter') {
      await page.keyboard.press('Enter');
    } else {
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      const moved = await page.evaluate(() => document.activeElement.id);
      if (moved !== 'fullscreen' || runs !== (await page.evaluate(() => window.quaderrollenDebug.runs.length))) {
        throw new Error(`Shift+Tab moved the focus to ${JSON.stringify(moved)} or started a run`);
      }
      await page.keyboard.press('x');
    }
    await until(page, `a new run after ${how}`, (n) => window.quaderrollenDebug.runs.length === n + 1, 10000, runs);
  }
  await ready(page, menu);
  await page.close();
});

// --- run them --------------------------------------------------------------

const server = await serve(pageDir);
const url = `http://127.0.0.1:${server.address().port}/?debug`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: 'new',
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});
const only = process.env.WEB_TEST_FILTER;
let failed = 0;
for (const { name, body } of tests) {
  if (only && !name.includes(only)) continue;
  const context = await browser.createBrowserContext();
  const started = Date.now();
  try {
    await body(context, url);
    console.log(`ok    ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failed++;
    console.log(`FAIL  ${name}: ${error.message}`);
    for (const page of context.pages ? await context.pages() : []) {
      const state = await page.evaluate(() => {
        const run = window.quaderrollenDebug && window.quaderrollenDebug.current();
        return run && { trace: run.trace.slice(-8), last: run.last, exitCode: run.exitCode };
      }).catch(() => null);
      if (state) console.log(`      the page's run ended with ${JSON.stringify(state)}`);
    }
  }
  await context.close();
}
await browser.close();
server.close();
process.exit(failed === 0 ? 0 : 1);
