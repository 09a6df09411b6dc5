// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the web edition's figures: the .wasm size, page load to first frame, and key press
// to first sound. Same environment as the tests: VORNABY_SITE, and a site folder to measure
// (VORNABY_SITE_DIR, default ../../build-web/site). Run by scripts/test-web --measure.
import { statSync, readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';
import { launchChromium } from './browser.mjs';

const site = process.env.VORNABY_SITE;
const dir = process.env.VORNABY_SITE_DIR ?? new URL('../../build-web/site', import.meta.url).pathname;
const browser = await launchChromium();

for (const f of ['vornaby.wasm', 'vornaby.js', 'page.mjs', 'spectrogram.mjs', 'worklet.js', 'index.html']) {
  const bytes = readFileSync(join(dir, f));
  console.log(`${f.padEnd(13)} ${String(statSync(join(dir, f)).size).padStart(7)} bytes, ${gzipSync(bytes, { level: 9 }).length} gzipped`);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const loads = [];
const gestures = [];
const keys = [];
let latency;
for (let run = 0; run < 5; run++) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${site}/`);
  await page.waitForFunction(() => window.vornabyProbe?.ready);
  const clicked = await page.evaluate(() => performance.now());
  await page.click('#overlay');
  await page.waitForFunction(() => vornabyProbe.firstFrameMs !== null);
  const probe = await page.evaluate(() => ({ ready: vornabyProbe.ready, first: vornabyProbe.firstFrameMs }));
  loads.push(probe.first);
  gestures.push(probe.first - clicked);
  await page.keyboard.press('Enter'); // the first pull-down
  for (let i = 0; i < 4; i++) {
    await page.waitForTimeout(300);
    await page.keyboard.press('Enter'); // SwansoN, 960 ms
    await page.waitForTimeout(1300);
  }
  keys.push(...(await page.evaluate(() => vornabyProbe.keyToSoundMs)));
  latency = await page.evaluate(() => vornabyProbe.outputLatency());
  await context.close();
}
console.log(`page load to first frame: median ${median(loads).toFixed(0)} ms (navigation start to the first frame, click made as soon as the page was ready)`);
console.log(`click to first frame: median ${median(gestures).toFixed(0)} ms`);
console.log(`key press to first sound leaving the worklet: median ${median(keys).toFixed(1)} ms, ` +
  `min ${Math.min(...keys).toFixed(1)}, max ${Math.max(...keys).toFixed(1)} (${keys.length} presses)`);
console.log(`audio context: ${latency}`);
await browser.close();
