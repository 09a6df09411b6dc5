// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition in Debian's chromium, headless. Needs VORNABY_SITE (the URL build-web/site
// is served at) and VORNABY_BUILD (the native build folder, for vornaby); scripts/test-web
// sets both.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium } from './browser.mjs';
import { readPng } from './png.mjs';

const site = process.env.VORNABY_SITE;
const build = process.env.VORNABY_BUILD;
assert.ok(site && build, 'VORNABY_SITE and VORNABY_BUILD must be set (scripts/test-web sets them)');
const kWidth = 720;
const kHeight = 540; // the 720 x 400 frame at 4:3, as the page shows it at the tests' window size

let browser;
let work;
before(async () => {
  browser = await launchChromium();
  work = mkdtempSync(join(tmpdir(), 'vornaby-web-'));
});
after(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// A fresh page at `fragment`, with every console error and uncaught exception collected.
async function openPage(fragment = '') {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${site}/${fragment}`);
  await page.waitForFunction(() => window.vornabyProbe?.ready);
  return { page, errors, close: () => context.close() };
}

async function start(page) {
  const runs = await page.evaluate(() => vornabyProbe.runs);
  await page.click('#overlay');
  await page.waitForFunction((n) => vornabyProbe.runs > n && vornabyProbe.firstFrameMs !== null, runs);
}

// The native run of the demo on the key list `keys` (`vornaby headless --keys`): its last VGA
// frame at 4:3, as the page shows it at a window of this size, and the pixels that depend on
// the blink phase (of blinking text and the cursor's underline), at which the page's frame may
// be drawn at another moment.
function nativeFrame(keys) {
  const name = join(work, `frame-${keys.replace(/\W/g, '_')}`);
  const run = spawnSync(join(build, 'vornaby'),
    ['headless', '--keys', keys, '--png', `${name}.png`, '--aspect', '--screen', `${name}.txt`]);
  assert.ok(run.status === 3 || run.status === 0, `headless: ${run.stderr}`); // 3: the key list ran out
  const png = readPng(readFileSync(`${name}.png`));
  assert.deepEqual([png.width, png.height], [kWidth, kHeight]);
  const lines = readFileSync(`${name}.txt`, 'utf8').split('\n');
  // Which of the VGA's 400 lines and 720 dots each phased cell takes...
  const phased400 = new Uint8Array(kWidth * 400);
  const mark = (row, col, firstLine, lastLine) => {
    for (let y = row * 16 + firstLine; y <= row * 16 + lastLine; y++)
      for (let x = col * 9; x < col * 9 + 9; x++) phased400[y * kWidth + x] = 1;
  };
  for (let row = 0; row < 25; row++)
    for (let col = 0; col < 80; col++)
      if (parseInt(lines[25 + row].slice(2 * col, 2 * col + 2), 16) & 0x80) mark(row, col, 0, 15);
  const [, cursorRow, cursorCol] = /^cursor (\d+) (\d+)$/.exec(lines[50]).map(Number);
  if (cursorRow < 25 && cursorCol < 80) mark(cursorRow, cursorCol, 14, 15);
  // ... and the rows of the 4:3 picture that take anything of those lines.
  const phased = new Uint8Array(kWidth * kHeight);
  for (let y = 0; y < kHeight; y++) {
    const first = Math.floor((y * 400) / kHeight);
    const last = Math.ceil(((y + 1) * 400) / kHeight) - 1;
    for (let line = first; line <= last; line++)
      for (let x = 0; x < kWidth; x++) if (phased400[line * kWidth + x]) phased[y * kWidth + x] = 1;
  }
  return { rgb: png.rgb, phased };
}

async function canvasRgb(page) {
  const { width, height, rgba } = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return { width: c.width, height: c.height, rgba: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
  });
  assert.deepEqual([width, height], [kWidth, kHeight], 'the canvas size');
  const rgb = Buffer.alloc(kWidth * kHeight * 3);
  for (let s = 0, d = 0; s < rgba.length; s += 4, d += 3) {
    rgb[d] = rgba[s];
    rgb[d + 1] = rgba[s + 1];
    rgb[d + 2] = rgba[s + 2];
  }
  return rgb;
}

// Pixels that differ outside the cells that blink.
function differingPixels(rgb, expected) {
  let n = 0;
  for (let p = 0, i = 0; p < kWidth * kHeight; p++, i += 3)
    if (!expected.phased[p] && (rgb[i] !== expected.rgb[i] || rgb[i + 1] !== expected.rgb[i + 1] ||
        rgb[i + 2] !== expected.rgb[i + 2])) n++;
  return n;
}

// Waits until the canvas equals `expected` (the screen may still be painting), but for the
// phase of blinking cells; fails with the number of pixels that differ.
async function expectCanvas(page, expected, what) {
  let differ = -1;
  for (let tries = 0; tries < 40; tries++) {
    differ = differingPixels(await canvasRgb(page), expected);
    if (differ === 0) return;
    await page.waitForTimeout(100);
  }
  assert.fail(`${what}: ${differ} pixels differ from the native frame`);
}

function dataChunk(wav) {
  assert.equal(wav.toString('latin1', 0, 4), 'RIFF');
  assert.equal(wav.toString('latin1', 8, 12), 'WAVE');
  for (let at = 12; at + 8 <= wav.length;) {
    const size = wav.readUInt32LE(at + 4);
    if (wav.toString('latin1', at, at + 4) === 'data') return wav.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

// The worklet's counts of what it was sent and played.
const stats = (page) => page.evaluate(() => vornabyProbe.stats());

// The worklet's counts once `ready` holds for them (they are null before the sound output is
// open); fails after `timeoutMs`.
async function statsWhen(page, ready, what, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const s = await stats(page);
    if (s && ready(s)) return s;
    if (Date.now() > end) assert.fail(`${what}: not so after ${timeoutMs} ms (${JSON.stringify(s)})`);
    await page.waitForTimeout(50);
  }
}

function fmtChunk(wav) {
  return { channels: wav.readUInt16LE(22), rate: wav.readUInt32LE(24), bits: wav.readUInt16LE(34) };
}

test('the page loads without console errors and lists the 77 items', async () => {
  const { page, errors, close } = await openPage();
  assert.equal(await page.evaluate(() => vornabyProbe.catalogueItems), 77);
  assert.equal(await page.locator('#item option').count(), 77);
  assert.equal(await page.isVisible('#overlay'), true);
  assert.deepEqual(errors, []);
  await close();
});

test('after the start gesture the canvas shows the native frame, also with the third pull-down open', async () => {
  const { page, errors, close } = await openPage();
  await start(page);
  const main = nativeFrame('');
  await expectCanvas(page, main, 'main screen');
  await page.keyboard.press('s'); // AbysS, the third pull-down
  const third = nativeFrame('s');
  assert.ok(differingPixels(third.rgb, main) > 10000, 'the pull-down is open in the native frame');
  await expectCanvas(page, third, 'third pull-down');
  for (const key of ['ArrowRight', 'ArrowDown', 'ArrowDown', 'End', 'ArrowUp', 'F1']) await page.keyboard.press(key);
  await expectCanvas(page, nativeFrame('s Right Down Down End Up 0x3B00'), 'cursor and function keys');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await expectCanvas(page, nativeFrame('s Right Down Down End Up 0x3B00 Esc Esc'), 'Esc twice');
  assert.deepEqual(errors, []);
  await close();
});

test('Alt-X ends the run through the farewell screen and the page offers to start again', async () => {
  const { page, errors, close } = await openPage();
  await start(page);
  await expectCanvas(page, nativeFrame(''), 'main screen');
  await page.keyboard.press('Alt+X');
  await page.waitForFunction(() => vornabyProbe.lastStatus !== null, null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => vornabyProbe.lastStatus), 0);
  assert.match(await page.textContent('#overlay'), /start again/);
  await expectCanvas(page, nativeFrame('Alt-X'), 'farewell screen');
  const before = await stats(page);
  await start(page);
  await expectCanvas(page, nativeFrame(''), 'main screen of the second run');
  await page.waitForTimeout(1000);
  // The second run is paced from its own start: what the worklet took of the first counts not.
  const second = await stats(page);
  const ahead = second.received - before.received - second.played;
  assert.ok(ahead >= 0 && ahead < 2400, `the second run is ${ahead} samples ahead of what was played`);
  assert.deepEqual(errors, []);
  await close();
});

// The native render of `routine`, on the preset `cpu` ('' the default) through the speaker model `speaker`.
function nativeRender(routine, cpu, speaker) {
  const file = join(work, `native-${routine}-${speaker}.wav`);
  execFileSync(join(build, 'vornaby'), ['render', routine, '-o', file, '--speaker', speaker, ...(cpu ? ['--cpu', cpu] : [])]);
  return readFileSync(file);
}

// One tone-timed effect, one processor-timed, and Ringing, each with another speaker model
// (the page's default is the cone).
for (const [routine, cpu, speaker] of [['fx_swanson', '', ''], ['fx_arcade1', '486dx2-66', 'ideal'],
  ['fx_ringing', '386sx-16', 'piezo']]) {
  const fragment = [cpu && `cpu=${cpu}`, speaker && `speaker=${speaker}`].filter(Boolean).join('&');
  test(`the WAV of ${routine} (#${fragment || 'defaults'}) equals the native render`, async () => {
    const { page, errors, close } = await openPage(fragment ? `#${fragment}` : '');
    const value = await page.evaluate((r) => [...document.querySelectorAll('#item option')]
      .find((o) => o.dataset.routine === r).value, routine);
    await page.selectOption('#item', value);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assert.equal(download.suggestedFilename(), `${routine}.wav`);
    const web = join(work, `web-${routine}.wav`);
    await download.saveAs(web);
    const w = readFileSync(web);
    const n = nativeRender(routine, cpu, speaker || 'cone');
    assert.deepEqual(fmtChunk(w), { channels: 1, rate: 48000, bits: 16 });
    const wd = dataChunk(w);
    const nd = dataChunk(n);
    assert.ok(nd.length > 48000, 'the native render has sound');
    assert.equal(wd.length, nd.length, 'sample count');
    assert.ok(wd.equals(nd), 'samples differ');
    assert.deepEqual(errors, []);
    await close();
  });
}

test('Play in the catalogue sends the rendered effect to the worklet', async () => {
  const { page, errors, close } = await openPage();
  const expected = dataChunk(nativeRender('fx_swanson', '', 'cone')).length / 2;
  await page.click('#play'); // the first item, SwansoN
  const s = await statsWhen(page, (c) => c.clipPlayed >= expected, 'the clip played');
  assert.equal(s.clipReceived, expected, 'as many samples as the native render of fx_swanson');
  assert.equal(s.received, 0, 'no demo runs');
  assert.match(await page.textContent('#status'), /fx_swanson: 0\.9\d s/);
  assert.deepEqual(errors, []);
  await close();
});

// The pitch of a square wave around sample `centre`, from its zero crossings in 1024 samples.
function crossingHz(pcm, centre) {
  let crossings = 0;
  for (let i = centre - 511; i < centre + 512; i++) if ((pcm.readInt16LE(2 * i) < 0) !== (pcm.readInt16LE(2 * i - 2) < 0)) crossings++;
  return (crossings / 2) * (48000 / 1023);
}

test('the catalogue draws the spectrogram of what it rendered, the tone at its pitch', async () => {
  const { page, errors, close } = await openPage('#speaker=ideal');
  assert.equal(await page.isVisible('#picture'), false);
  await page.click('#play'); // SwansoN
  await page.waitForSelector('#picture', { state: 'visible' });
  assert.match(await page.textContent('#picture-caption'), /fx_swanson: 0\.96 s across, 0 to 20 kHz/);
  const { width, height, rgba } = await page.evaluate(() => {
    const c = document.getElementById('spectrogram');
    return { width: c.width, height: c.height, rgba: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
  });
  const pcm = dataChunk(nativeRender('fx_swanson', '', 'ideal'));
  const samples = pcm.length / 2;
  // At a few moments, the brightest row (the red and green sum rises with the level) is the
  // band of the pitch the samples cross zero at, within a row.
  for (const x of [100, 250, 400, 550]) {
    let best = -1;
    let bestY = 0;
    for (let y = 0; y < height; y++) {
      const p = (y * width + x) * 4;
      if (rgba[p] + rgba[p + 1] + rgba[p + 2] > best) [best, bestY] = [rgba[p] + rgba[p + 1] + rgba[p + 2], y];
    }
    const hz = crossingHz(pcm, Math.floor(((x + 0.5) * samples) / width));
    const rowHz = ((height - 1 - bestY + 0.5) * 20000) / height;
    assert.ok(Math.abs(rowHz - hz) <= 20000 / height * 1.5, `column ${x}: brightest at ${rowHz} Hz, the samples at ${hz} Hz`);
  }
  await page.selectOption('#item', { index: 1 });
  assert.equal(await page.isVisible('#picture'), false, 'another item hides the last picture');
  assert.deepEqual(errors, []);
  await close();
});

test('without an audio worklet the demo runs silently, paced by the clock', async () => {
  const { page, errors, close } = await openPage();
  await page.evaluate(() => Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined }));
  await start(page);
  assert.match(await page.textContent('#status'), /No sound/);
  await expectCanvas(page, nativeFrame(''), 'main screen');
  await page.keyboard.press('s');
  await expectCanvas(page, nativeFrame('s'), 'third pull-down');
  assert.deepEqual(errors, []);
  await close();
});

// Through the ideal speaker and the default cone, whose decay ends in exact zeros too.
for (const speaker of ['ideal', 'cone']) {
  test(`the worklet receives the effect after Enter on an item, and nothing after the gate closes (${speaker})`, async () => {
    const { page, errors, close } = await openPage(`#speaker=${speaker}`);
    await start(page);
    await expectCanvas(page, nativeFrame(''), 'main screen');
    await page.waitForTimeout(300);
    const idle = await stats(page);
    assert.ok(idle.received > 0, 'the silent demo streams too');
    assert.equal(idle.receivedNonZero, 0, 'no sound before a key');
    const first = await page.evaluate(() => document.querySelector('#item option').dataset.routine);
    assert.equal(first, 'fx_swanson', 'the first item of the first pull-down');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter'); // SwansoN, 960 ms
    await statsWhen(page, (c) => c.receivedNonZero > 0, 'the effect reached the worklet', 3000);
    await page.waitForTimeout(2000);
    const played = await stats(page);
    await page.waitForTimeout(1000);
    const later = await stats(page);
    // The same keys in a native headless run, held long enough for the high-pass's tail to
    // settle: as many samples of sound, give or take the sub-sample phase at which the key came.
    const native = join(work, `native-run-${speaker}.wav`);
    try {
      execFileSync(join(build, 'vornaby'), ['headless', '--keys', 'Enter Enter @3000 Esc', '--audio', native, '--speaker', speaker],
        { stdio: 'ignore' });
    } catch {} // the key list runs out while the demo waits: exit status 3
    const nd = dataChunk(readFileSync(native));
    let expected = 0;
    for (let i = 0; i < nd.length; i += 2) if (nd.readInt16LE(i) !== 0) expected++;
    assert.ok(expected > 48000 * 0.9, 'the native run has the effect');
    assert.ok(Math.abs(played.receivedAudible - expected) <= 48,
      `stream ${played.receivedAudible} samples of sound, native run ${expected}`);
    const nonZero = played.receivedNonZero;
    assert.equal(later.receivedNonZero, nonZero, 'sound after the gate closed');
    assert.ok(later.received > played.received, 'the stream goes on, silent');
    assert.deepEqual(errors, []);
    await close();
  });
}

test('at an output rate of 44.1 kHz the worklet resamples and the demo stays paced', async () => {
  const { page, errors, close } = await openPage('#rate=44100');
  await start(page);
  const first = await stats(page);
  await page.waitForTimeout(1000);
  const second = await stats(page);
  assert.equal(second.sampleRate, 44100);
  // About one second of 48 kHz samples taken in one second, and the demo within its lead of it.
  const taken = second.played - first.played;
  assert.ok(taken > 40000 && taken < 56000, `${taken} samples taken in a second`);
  assert.ok(second.received - second.played < 48000 * 0.1, 'the demo runs ahead of what is played');
  assert.deepEqual(errors, []);
  await close();
});

for (const [fragment, message] of [['cpu=z80', /No CPU preset is named "z80"/],
  ['speaker=horn', /No speaker model is named "horn"/]]) {
  test(`an unknown option (#${fragment}) is named on the page, in the demo and the catalogue`, async () => {
    const { page, errors, close } = await openPage(`#${fragment}`);
    await page.click('#overlay');
    await page.waitForFunction(() => vornabyProbe.lastStatus !== null);
    assert.match(await page.textContent('#overlay'), message);
    await page.click('#play');
    assert.match(await page.textContent('#status'), message);
    assert.deepEqual(errors, []);
    await close();
  });
}
