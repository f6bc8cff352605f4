// The web page's size and speed, measured in Debian's chromium:
//   node bench/web/page_bench.mjs [PAGE_DIR]   (default build/web)
// Uses the puppeteer-core that scripts/test-web.sh installs in tests/web.
// Prints: the bytes the page loads, the start prompt's first paint after
// navigation, the first picture after the start gesture, and the tab's CPU
// while the game idles in the menu (the renderer's main thread, and the
// whole renderer process).
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serve } from '../../tests/web/static_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', '..', 'tests', 'web', 'package.json'));
const puppeteer = require('puppeteer-core');

const pageDir = process.argv[2] || 'build/web';
const kRuns = 5;
const kIdleSeconds = 10;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let served = 0;  // bytes sent to the page, everything it loads
const server = await serve(pageDir, (bytes) => { served += bytes; });
const url = `http://127.0.0.1:${server.address().port}/?debug`;

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: 'new',
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});

function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;  // utime + stime, in clock ticks of 1/100 s
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const bytes = [];
const prompts = [];
const pictures = [];
let idle = null;

for (let run = 0; run < kRuns; run++) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const servedBefore = served;
  await page.goto(url);
  await page.waitForFunction(() => window.quaderrollenDebug && window.quaderrollenDebug.runs.length > 0);
  prompts.push(await page.evaluate(() => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    return paint ? paint.startTime : NaN;
  }));
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => {
    const run = window.quaderrollenDebug.current();
    return run.firstPicture !== undefined && run.firstPicture !== null;
  });
  pictures.push(await page.evaluate(() => window.quaderrollenDebug.current().firstPicture -
      window.quaderrollenDebug.gestureAt));
  await sleep(500);
  bytes.push(served - servedBefore);

  if (run === kRuns - 1) {
    // The menu: after the jingle and the title's two seconds.
    await page.waitForFunction(() => window.quaderrollenDebug.current().trace.some((l) => l.startsWith('putImage item')),
      { timeout: 20000 });
    await sleep(1000);
    const session = await page.createCDPSession();
    await session.send('Performance.enable');
    const task = async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const renderer = browser.process() ? findRenderer(browser.process().pid, url) : null;
    const t0 = await task();
    const p0 = renderer ? cpuSeconds(renderer) : 0;
    const w0 = Date.now();
    await sleep(kIdleSeconds * 1000);
    const t1 = await task();
    const p1 = renderer ? cpuSeconds(renderer) : 0;
    const wall = (Date.now() - w0) / 1000;
    idle = { mainThread: (100 * (t1 - t0)) / wall, process: renderer ? (100 * (p1 - p0)) / wall : NaN };
  }
  await context.close();
}

// The renderer of the page: the chromium child with --type=renderer whose
// command line is the newest (the last context's tab).
function findRenderer(browserPid) {
  const children = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).filter((d) => {
    try {
      const cmd = fs.readFileSync(`/proc/${d}/cmdline`, 'utf8');
      return cmd.includes('--type=renderer') && !cmd.includes('--extension-process');
    } catch (e) {
      return false;
    }
  }).map(Number);
  const ofBrowser = children.filter((pid) => {
    let at = pid;
    for (let depth = 0; depth < 5 && at > 1; depth++) {
      const stat = fs.readFileSync(`/proc/${at}/stat`, 'utf8').split(') ')[1].split(' ');
      at = Number(stat[1]);
      if (at === browserPid) return true;
    }
    return false;
  });
  return ofBrowser.length > 0 ? Math.max(...ofBrowser) : null;
}

await browser.close();
server.close();
const mib = (n) => (n / 1048576).toFixed(3);
console.log(`page bytes loaded: ${median(bytes)} (${mib(median(bytes))} MiB; goal <= 1 MiB)`);
console.log(`start prompt painted after navigation: median ${median(prompts).toFixed(1)} ms of ${kRuns} ` +
    `(${prompts.map((v) => v.toFixed(0)).join(', ')}; goal <= 500 ms)`);
console.log(`first picture after the start gesture: median ${median(pictures).toFixed(1)} ms of ${kRuns} ` +
    `(${pictures.map((v) => v.toFixed(0)).join(', ')}; goal <= 100 ms)`);
console.log(`idle CPU in the menu over ${kIdleSeconds} s: renderer main thread ${idle.mainThread.toFixed(2)} %, ` +
    `renderer process ${idle.process.toFixed(2)} % of a core (goal <= 1 %)`);
