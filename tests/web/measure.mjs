// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the web edition's figures in each browser (docs/web.md has them): the site's sizes,
// load and start times and the longest main-thread stall meanwhile, idle CPU at the main
// screen, key press to the first sound out of the worklet, the holes a busy main thread and
// the catalogue leave in the demo's sound, the catalogue's renders against native ones, and
// how long the catalogue's worker takes to render every routine.
// Same environment as the tests: VORNABY_SITE, VORNABY_BUILD, VORNABY_BROWSERS; the site
// folder is VORNABY_SITE_DIR (default ../../build-web/site). Run by scripts/test-web --measure.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { browserCpuMs, browserNames, launch } from './browser.mjs';
import { instrument } from './instrument.mjs';
import { dataChunk, zerosInside } from './wav.mjs';

const site = process.env.VORNABY_SITE;
const build = process.env.VORNABY_BUILD;
const dir = process.env.VORNABY_SITE_DIR ?? new URL('../../build-web/site', import.meta.url).pathname;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (x, digits = 1) => (x === undefined || x === null || Number.isNaN(x) ? '-' : x.toFixed(digits));

let pageBytes = 0, pageGz = 0;
for (const f of readdirSync(dir, { recursive: true }).sort()) {
  if (!statSync(join(dir, f)).isFile()) continue;
  const bytes = readFileSync(join(dir, f));
  const gz = gzipSync(bytes, { level: 9 }).length;
  if (f.startsWith('vornaby')) console.log(`${f.padEnd(19)} ${String(statSync(join(dir, f)).size).padStart(7)} bytes, ${gz} gzipped`);
  else {
    pageBytes += bytes.length;
    pageGz += gz;
  }
}
console.log(`the page's own files ${pageBytes} bytes, ${pageGz} gzipped`);

// The native render's zeros between its first and last sound, as the recorder counts them.
function nativeZerosInside(routine) {
  const file = join(process.env.TMPDIR ?? '/tmp', `vornaby-measure-${routine}.wav`);
  execFileSync(join(build, 'vornaby'), ['render', routine, '-o', file]);
  return zerosInside(dataChunk(readFileSync(file)));
}

// Every routine of the catalogue drawn by #play=NAME, twice (the engine compiles the module's
// hot code by its optimizing tier once it has run a while): the second pass's render times as
// the catalogue's worker measures them (the module's render alone).
async function catalogueRenderMs(page) {
  const routines = await page.evaluate(() =>
    [...document.getElementById('item').options].map((o) => o.dataset.routine).filter(Boolean));
  let ms = [];
  for (let pass = 0; pass < 2; pass++) {
    ms = [];
    for (const routine of routines) {
      await page.evaluate((r) => {
        vornabyProbe.lastRenderMs = null;
        location.hash = `play=${r}`;
      }, routine);
      await page.waitFor(() => vornabyProbe.lastRenderMs !== null, undefined, 30000);
      ms.push(await page.evaluate(() => vornabyProbe.lastRenderMs));
    }
  }
  return ms;
}

async function openStarted(browser) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 1000 }, init: instrument });
  await page.goto(`${site}/`);
  await page.waitFor(() => window.vornabyProbe?.ready, undefined, 30000);
  const load = await page.evaluate(() => ({ ready: vornabyProbe.ready, ...vornabyMeasure.unwatch() }));
  const clicked = await page.evaluate(() => performance.now());
  await page.click('#overlay');
  await page.waitFor(() => vornabyProbe.firstFrameMs !== null, undefined, 30000);
  const first = await page.evaluate(() => vornabyProbe.firstFrameMs);
  return { page, load, clickToFrame: first - clicked, firstFrame: first };
}

// SwansoN from the first pull-down, the main thread busy for `busyMs` 300 ms into it (or the
// catalogue's Download clicked then); the zeros inside it beyond the native render's.
async function holes(page, native, disturb) {
  await page.evaluate(() => vornabyMeasure.startSpan());
  await page.press('Enter');
  await page.wait(300);
  await disturb();
  await page.wait(1500);
  const span = await page.evaluate(() => vornabyMeasure.endSpan());
  return { extra: span.zerosInside - native.zeros, longest: span.longest, sound: span.sound, runs: span.runs };
}

for (const name of browserNames()) {
  const browser = await launch(name);
  const loads = [], clicks = [], stalls = [];
  let started;
  for (let run = 0; run < 5; run++) {
    started?.page.close();
    started = await openStarted(browser);
    loads.push(started.firstFrame);
    clicks.push(started.clickToFrame);
    stalls.push(started.load.longestTaskMs);
  }
  const { page } = started;
  console.log(`${name}: page load to first frame median ${fmt(median(loads), 0)} ms, click to first frame ` +
    `median ${fmt(median(clicks), 0)} ms, longest main-thread stall while loading ${fmt(Math.max(...stalls), 0)} ms`);

  // Idle at the main screen.
  await page.wait(2000);
  const cpu0 = browserCpuMs();
  const metrics0 = await page.metrics();
  const t0 = Date.now();
  await page.wait(10000);
  const cpuPercent = ((browserCpuMs() - cpu0) / (Date.now() - t0)) * 100;
  const metrics1 = await page.metrics();
  const mainPercent = metrics1 ? ((metrics1.TaskDuration - metrics0.TaskDuration) / ((Date.now() - t0) / 1000)) * 100 : null;
  console.log(`${name}: idle at the main screen ${fmt(cpuPercent)} % of a core (all the browser's processes)` +
    (mainPercent === null ? '' : `, main thread busy ${fmt(mainPercent)} %`));

  // Key to sound: SwansoN again and again.
  await page.press('Enter');
  await page.wait(500);
  await page.evaluate(() => { vornabyMeasure.keys = []; });
  for (let i = 0; i < 32; i++) {
    await page.press('Enter');
    await page.wait(1250);
  }
  const keys = await page.evaluate(() => vornabyMeasure.keyToSoundMs());
  const wall = await page.evaluate(() => vornabyMeasure.keyToSoundWallMs());
  console.log(`${name}: key press to first sound out of the worklet: median ${fmt(median(keys))} ms, ` +
    `${fmt(Math.min(...keys))} to ${fmt(Math.max(...keys))} (${keys.length} presses); by the page's clock, to ` +
    `the recorder's message: median ${fmt(median(wall))}, worst ${fmt(Math.max(...wall))} ms`);
  // The first key after a quiet spell, when the page may have let the output sleep.
  await page.evaluate(() => { vornabyMeasure.keys = []; });
  for (let i = 0; i < 5; i++) {
    await page.wait(3500);
    await page.press('Enter');
  }
  await page.wait(1300);
  const woken = await page.evaluate(() => vornabyMeasure.keyToSoundWallMs());
  console.log(`${name}: the same after 3.5 s of quiet, by the page's clock: median ${fmt(median(woken))} ms, ` +
    `worst ${fmt(Math.max(...woken))} (${woken.length} presses)`);
  console.log(`${name}: audio context ${await page.evaluate(() => {
    const c = vornabyMeasure.context;
    return `${c?.sampleRate} Hz, base latency ${fmt1(c?.baseLatency)} ms, output latency ${fmt1(c?.outputLatency)} ms`;
    function fmt1(s) { return s === undefined ? '-' : (s * 1000).toFixed(1); }
  })}`);

  // Holes.
  const native = nativeZerosInside('fx_swanson');
  const busy = await holes(page, native, () => page.evaluate(() => {
    vornabyMeasure.watch();
    const end = performance.now() + 200;
    while (performance.now() < end);
  }));
  console.log(`${name}: main thread busy 200 ms during SwansoN: ${busy.extra} zero samples beyond the native ` +
    `render's ${native.zeros}, the longest run ${busy.longest} (native ${native.longest})` +
    (busy.runs.length ? `; runs of 64 or more [at, length]: ${JSON.stringify(busy.runs)}` : ''));
  await page.evaluate(() => vornabyMeasure.watch());
  const catalogue = await holes(page, native, () => page.click('#download'));
  const stall = await page.evaluate(() => vornabyMeasure.unwatch());
  console.log(`${name}: Download clicked during SwansoN: ${catalogue.extra} zero samples beyond the native render's, ` +
    `the longest run ${catalogue.longest}; longest main-thread stall ${fmt(stall.longestTaskMs, 0)} ms` +
    (catalogue.runs.length ? `; runs of 64 or more [at, length]: ${JSON.stringify(catalogue.runs)}` : ''));

  // The catalogue: Play and Download of the longest effect.
  for (const button of ['#play', '#download']) {
    await page.evaluate(() => {
      const select = document.getElementById('item');
      select.value = [...select.options].find((o) => o.textContent.trim().startsWith('AWaken')).value;
      select.dispatchEvent(new Event('change'));
      vornabyMeasure.watch();
    });
    await page.click(button);
    await page.wait(3000);
    const s = await page.evaluate(() => vornabyMeasure.unwatch());
    console.log(`${name}: ${button.slice(1)} AWaken in the catalogue: longest main-thread stall ${fmt(s.longestTaskMs, 0)} ms`);
  }
  const renders = await catalogueRenderMs(page);
  console.log(`${name}: the catalogue's ${renders.length} routines rendered in its worker: all ` +
    `${fmt(renders.reduce((a, b) => a + b, 0))} ms, median ${fmt(median(renders), 2)} ms, slowest ` +
    `${fmt(Math.max(...renders))} ms`);
  await page.close();
  await browser.close();
}
