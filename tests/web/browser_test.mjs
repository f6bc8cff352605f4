// The web build in Debian's chromium, driven over the DevTools protocol and
// compared with the headless runner's output for the same keys:
//   node browser_test.mjs PAGE_DIR REFERENCE_DIR
// REFERENCE_DIR holds what scripts/test-web.sh had `werkzeug run` write:
// whole/ (trace, shots), sound/ (speaker log) and quiet/ (trace with sound
// off), and the scripts they ran.
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { serve } from './static_server.mjs';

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
  }
  return commands;
}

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
// screen shown, then compares the canvas with the headless runner's picture.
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
    const canvas = document.getElementById('screen');
    if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
      return `canvas ${canvas.width}x${canvas.height}, reference ${bitmap.width}x${bitmap.height}`;
    }
    const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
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
  for (const command of script) {
    if (command.kind === 'key') {
      await typeKey(page, command.name, { lines: linesBefore(trace, command.at) });
    } else {
      const png = path.join(referenceDir, 'whole', 'shots', `${command.name}.png`);
      await expectCanvas(page, png, linesBefore(trace, command.at));
    }
  }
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

// The sound control writes "levnum" as the setup tool does; the next run, a
// fresh module instance, reads it at its start.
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
  if (first.levnum !== '22\r\n1\r\n') throw new Error(`first run read ${JSON.stringify(first.levnum)}`);
  if (second.levnum !== '22\r\n0\r\n') throw new Error(`second run read ${JSON.stringify(second.levnum)}`);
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
  const shown = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.slice(0, 640 * 480 * 4))
        .join(',');
  });
  await typeKey(page, 'CtrlBreak');
  // As on the PC, the game notices the break at its next keystroke.
  await typeKey(page, 'Right');
  await until(page, 'the end', () => window.quaderrollenDebug.current().exitCode !== null, 30000);
  const after = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.slice(0, 640 * 480 * 4))
        .join(',');
  });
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
