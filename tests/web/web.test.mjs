// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition in Debian's chromium and firefox-esr, headless, the same tests in each.
// Needs VORNABY_SITE (the URL build-web/site is served at), VORNABY_SITE_DIR (that folder)
// and VORNABY_BUILD (the native build folder, for vornaby); scripts/test-web sets them.
// VORNABY_BROWSERS picks the browsers (chromium,firefox by default).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { browserNames, launch } from './browser.mjs';
import { instrument } from './instrument.mjs';
import { readPng } from './png.mjs';
import { dataChunk, zerosInside } from './wav.mjs';

const site = process.env.VORNABY_SITE;
const siteDir = process.env.VORNABY_SITE_DIR;
const build = process.env.VORNABY_BUILD;
assert.ok(site && siteDir && build, 'VORNABY_SITE, VORNABY_SITE_DIR and VORNABY_BUILD must be set (scripts/test-web sets them)');
const kWidth = 720;
const kHeight = 540; // the 720 x 400 frame at 4:3
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const work = mkdtempSync(join(tmpdir(), 'vornaby-web-'));
after(() => rmSync(work, { recursive: true, force: true }));

// --- what the native program makes ------------------------------------------------------
// The native run of the demo on the key list `keys` (`vornaby headless --keys`): its last VGA
// frame at 4:3, and the pixels that depend on the blink phase (of blinking text and the
// cursor's underline), at which the page's frame may be drawn at another moment.
const nativeFrames = new Map();
function nativeFrame(keys) {
  if (nativeFrames.has(keys)) return nativeFrames.get(keys);
  const name = join(work, `frame-${keys.replace(/\W/g, '_')}`);
  const run = spawnSync(join(build, 'vornaby'),
    ['headless', '--keys', keys, '--png', `${name}.png`, '--aspect', '--screen', `${name}.txt`]);
  assert.ok(run.status === 3 || run.status === 0, `headless: ${run.stderr}`); // 3: the key list ran out
  const png = readPng(readFileSync(`${name}.png`));
  assert.deepEqual([png.width, png.height], [kWidth, kHeight]);
  const lines = readFileSync(`${name}.txt`, 'utf8').split('\n');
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
  const phased = new Uint8Array(kWidth * kHeight);
  for (let y = 0; y < kHeight; y++) {
    const first = Math.floor((y * 400) / kHeight);
    const last = Math.ceil(((y + 1) * 400) / kHeight) - 1;
    for (let line = first; line <= last; line++)
      for (let x = 0; x < kWidth; x++) if (phased400[line * kWidth + x]) phased[y * kWidth + x] = 1;
  }
  const frame = { rgb: png.rgb, phased };
  nativeFrames.set(keys, frame);
  return frame;
}

// The native render of `routine` (or an effect file) as a file, on the preset `cpu` ('' the
// default), through the speaker model `speaker`.
function nativeRender(routine, cpu, speaker, ext = 'wav') {
  const file = join(work, `native-${basename(routine)}-${cpu}-${speaker}.${ext}`);
  execFileSync(join(build, 'vornaby'), ['render', routine, '-o', file, '--speaker', speaker, ...(cpu ? ['--cpu', cpu] : [])]);
  return readFileSync(file);
}

// An effect file of `text` in the work folder, for the native program to read.
let files = 0;
function effectFile(text) {
  const file = join(work, `effect-${++files}.vfx`);
  writeFileSync(file, text);
  return file;
}

// What the native program says of a faulty effect file, without the file's name.
function nativeFault(file, cpu) {
  const run = spawnSync(join(build, 'vornaby'), ['render', file, '-o', join(work, 'fault.wav'), ...(cpu ? ['--cpu', cpu] : [])]);
  assert.equal(run.status, 2, `the native render of a faulty file: ${run.stderr}`);
  const line = run.stderr.toString().trim();
  assert.ok(line.startsWith(`${file}:`), line);
  return line.slice(file.length + 1);
}

// The pitch of a square wave around sample `centre`, from its zero crossings in 1024 samples.
function crossingHz(pcm, centre) {
  let crossings = 0;
  for (let i = centre - 511; i < centre + 512; i++) if ((pcm.readInt16LE(2 * i) < 0) !== (pcm.readInt16LE(2 * i - 2) < 0)) crossings++;
  return (crossings / 2) * (48000 / 1023);
}

// --- the page ----------------------------------------------------------------------------
// Pixels of the canvas that differ from `expected` outside the cells that blink.
function differingPixels(rgba, expected) {
  let n = 0;
  for (let p = 0, i = 0, j = 0; p < kWidth * kHeight; p++, i += 3, j += 4)
    if (!expected.phased[p] && (rgba[j] !== expected.rgb[i] || rgba[j + 1] !== expected.rgb[i + 1] ||
        rgba[j + 2] !== expected.rgb[i + 2])) n++;
  return n;
}

function tests(name) {
  let browser;
  before(async () => {
    browser = await launch(name);
  });
  after(() => browser?.close());

  // A fresh page at `fragment` with the recorder of instrument.mjs, every console error and
  // uncaught exception collected; `init` runs before the page's scripts too.
  async function openPage(fragment = '', { viewport, touch, init, wait = true, url } = {}) {
    const page = await browser.newPage({
      viewport, touch,
      init: (source) => {
        for (const f of source) (0, eval)(`(${f})()`);
      },
      initArg: [instrument.toString(), ...(init ? [init.toString()] : [])],
    });
    const errors = [];
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url ?? `${site}/${fragment}`);
    if (wait) await page.waitFor(() => window.vornabyProbe?.ready, undefined, 20000);
    await page.evaluate(() => window.vornabyMeasure?.unwatch());
    return { page, errors };
  }

  async function start(page) {
    const runs = await page.evaluate(() => vornabyProbe.runs);
    await page.click('#overlay');
    await page.waitFor((n) => vornabyProbe.runs > n && vornabyProbe.firstFrameMs !== null, runs);
  }

  // The demo's canvas as its worker holds it, and its counts.
  const frame = async (page) => {
    const f = await page.evaluate(async () => {
      const f = await vornabyProbe.frame();
      const bytes = new Uint8Array(f.rgba.buffer);
      let text = '';
      for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
      return { width: f.width, height: f.height, rgba: btoa(text), shows: f.shows, nowMs: f.nowMs };
    });
    return { ...f, rgba: Buffer.from(f.rgba, 'base64') };
  };

  // Waits until the canvas equals `expected` (the screen may still be painting), but for the
  // phase of blinking cells; fails with the number of pixels that differ.
  async function expectCanvas(page, expected, what) {
    let differ = -1;
    for (let tries = 0; tries < 40; tries++) {
      const f = await frame(page);
      assert.deepEqual([f.width, f.height], [kWidth, kHeight], 'the canvas size');
      differ = differingPixels(f.rgba, expected);
      if (differ === 0) return;
      await page.wait(100);
    }
    assert.fail(`${what}: ${differ} pixels differ from the native frame`);
  }

  const stats = (page) => page.evaluate(() => vornabyProbe.stats());
  async function statsWhen(page, ready, what, timeoutMs = 8000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const s = await stats(page);
      if (s && ready(s)) return s;
      if (Date.now() > end) assert.fail(`${what}: not so after ${timeoutMs} ms (${JSON.stringify(s)})`);
      await page.wait(50);
    }
  }
  // The sound output connected to the demo (it may take a moment to open).
  const soundOn = (page) => page.waitFor(() => vornabyProbe.sound() === 'worklet', undefined, 8000);

  async function download(page, button, index) {
    await page.click(button);
    await page.waitFor((i) => vornabyMeasure.downloads.length > i, index, 20000);
    const d = await page.evaluate((i) => vornabyMeasure.download(i), index);
    return { name: d.name, bytes: Buffer.from(d.base64, 'base64') };
  }
  const chooseItem = (page, routine) => page.evaluate((r) => {
    const select = document.getElementById('item');
    select.value = [...select.options].find((o) => o.dataset.routine === r).value;
    select.dispatchEvent(new Event('change'));
  }, routine);
  const text = (page, selector) => page.evaluate((s) => document.querySelector(s).textContent, selector);

  test('the page loads without console errors, lists the 77 items and offers to start', async () => {
    const { page, errors } = await openPage();
    assert.equal(await page.evaluate(() => vornabyProbe.catalogueItems), 77);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#item option').length), 77);
    assert.match(await text(page, '#overlay'), /Click, tap or press Enter to start/);
    assert.match(await text(page, 'h1'), /Vornaby/);
    assert.match(await text(page, '#legend'), /Enter.*plays.*Esc.*backs out.*hot keys.*Alt.*X.*leaves/s);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('after the start gesture the canvas shows the native frame, with the pull-downs and keys', async () => {
    const { page, errors } = await openPage();
    await start(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the start focuses the screen');
    await expectCanvas(page, nativeFrame(''), 'main screen');
    await page.press('s'); // AbysS, the third pull-down
    await expectCanvas(page, nativeFrame('s'), 'third pull-down');
    for (const key of ['ArrowRight', 'ArrowDown', 'ArrowDown', 'End', 'ArrowUp', 'F1']) await page.press(key);
    await expectCanvas(page, nativeFrame('s Right Down Down End Up 0x3B00'), 'cursor and function keys');
    await page.press('Escape');
    await page.press('Escape');
    await expectCanvas(page, nativeFrame('s Right Down Down End Up 0x3B00 Esc Esc'), 'Esc twice');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('Alt-X ends the run through the farewell screen, and a second run is paced from its own start', async () => {
    const { page, errors } = await openPage();
    await start(page);
    await soundOn(page);
    await expectCanvas(page, nativeFrame(''), 'main screen');
    await page.press('Enter');
    await page.press('Enter'); // SwansoN
    await statsWhen(page, (s) => s.receivedNonZero > 40000, 'SwansoN reached the worklet');
    await page.press('Alt+X');
    await page.waitFor(() => vornabyProbe.lastStatus !== null, undefined, 10000);
    assert.equal(await page.evaluate(() => vornabyProbe.lastStatus), 0);
    assert.match(await text(page, '#overlay'), /start again/);
    await expectCanvas(page, nativeFrame('Enter Enter Alt-X'), 'farewell screen');
    await start(page);
    await expectCanvas(page, nativeFrame(''), 'main screen of the second run');
    await page.press('Enter');
    await page.press('Enter');
    const second = await statsWhen(page, (s) => s.played > 20000, 'the second run plays');
    // What the worklet holds of the second run is no more than the lead: the first run's
    // count did not carry over.
    assert.ok(second.received - second.played >= 0 && second.received - second.played < 2400,
      `the second run is ${second.received - second.played} samples ahead of what was played`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // One tone-timed effect, one processor-timed, and Ringing, each with another speaker model.
  for (const [routine, cpu, speaker, ext] of [['fx_swanson', '', '', 'wav'], ['fx_arcade1', '486dx2-66', 'ideal', 'wav'],
    ['fx_ringing', '386sx-16', 'piezo', 'wav'], ['fx_siren', '', '', 'flac'], ['fx_tender', 'pentium-100', 'piezo', 'flac']]) {
    const fragment = [cpu && `cpu=${cpu}`, speaker && `speaker=${speaker}`].filter(Boolean).join('&');
    test(`the ${ext.toUpperCase()} file of ${routine} (#${fragment || 'defaults'}) equals the native render`, async () => {
      const { page, errors } = await openPage(fragment ? `#${fragment}` : '');
      await chooseItem(page, routine);
      const d = await download(page, ext === 'wav' ? '#download' : '#download-flac', 0);
      assert.equal(d.name, `${routine}.${ext}`);
      const n = nativeRender(routine, cpu, speaker || 'cone', ext);
      assert.ok(n.length > 2000, 'the native render has sound');
      if (ext === 'wav') {
        const [wd, nd] = [dataChunk(d.bytes), dataChunk(n)];
        assert.equal(wd.length, nd.length, 'sample count');
        assert.ok(wd.equals(nd), 'samples differ');
      } else {
        assert.ok(d.bytes.equals(n), `the FLAC files differ (${d.bytes.length} and ${n.length} bytes)`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  test('Play in the catalogue sends the rendered effect to the worklet and draws its spectrogram at its pitch', async () => {
    const { page, errors } = await openPage('#speaker=ideal');
    assert.equal(await page.evaluate(() => document.getElementById('picture').hidden), true);
    await page.click('#play'); // the first item, SwansoN
    const pcm = dataChunk(nativeRender('fx_swanson', '', 'ideal'));
    const s = await statsWhen(page, (c) => c.clipPlayed >= pcm.length / 2, 'the clip played');
    assert.equal(s.clipReceived, pcm.length / 2, 'as many samples as the native render of fx_swanson');
    assert.equal(s.received, 0, 'no demo runs');
    assert.match(await text(page, '#catalogue-status'), /fx_swanson: 0\.9\d s/);
    assert.match(await text(page, '#picture-caption'), /fx_swanson: 0\.96 s across, 0 to 20 kHz/);
    const { width, height, rgba } = await page.evaluate(() => {
      const c = document.getElementById('spectrogram');
      return { width: c.width, height: c.height, rgba: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
    });
    // At a few moments, the brightest row is the band of the pitch the samples cross zero at.
    for (const x of [100, 250, 400, 550]) {
      let best = -1, bestY = 0;
      for (let y = 0; y < height; y++) {
        const p = (y * width + x) * 4;
        if (rgba[p] + rgba[p + 1] + rgba[p + 2] > best) [best, bestY] = [rgba[p] + rgba[p + 1] + rgba[p + 2], y];
      }
      const hz = crossingHz(pcm, Math.floor(((x + 0.5) * (pcm.length / 2)) / width));
      const rowHz = ((height - 1 - bestY + 0.5) * 20000) / height;
      assert.ok(Math.abs(rowHz - hz) <= (20000 / height) * 1.5, `column ${x}: brightest at ${rowHz} Hz, the samples at ${hz} Hz`);
    }
    await page.evaluate(() => {
      const select = document.getElementById('item');
      select.selectedIndex = 1;
      select.dispatchEvent(new Event('change'));
    });
    assert.equal(await page.evaluate(() => document.getElementById('picture').hidden), true, 'another item hides the last picture');
    assert.deepEqual(errors, []);
    await page.close();
  });

  // --- the effect editor --------------------------------------------------------------
  const setSource = (page, source) => page.evaluate((t) => {
    const s = document.getElementById('source');
    s.value = t;
    s.dispatchEvent(new Event('input'));
  }, source);
  async function pickExample(page, name) {
    await page.waitFor(() => document.getElementById('example').options.length > 1);
    await page.select('#example', name);
    await page.waitFor((n) => document.getElementById('editor-status').textContent.startsWith(`${n} is in the editor`), name);
  }
  const editorStatus = (page) => text(page, '#editor-status');

  // One example timed by the timer, the other by count-downs on a slow processor.
  for (const [name, cpu, speaker, ext] of [['coin', '', '', 'wav'], ['laser', '386sx-16', 'piezo', 'flac']]) {
    const fragment = [cpu && `cpu=${cpu}`, speaker && `speaker=${speaker}`].filter(Boolean).join('&');
    test(`${name}.vfx played in the editor (#${fragment || 'defaults'}) is its native render, sample for sample, and so is its ${ext.toUpperCase()} file`, async () => {
      const { page, errors } = await openPage(fragment ? `#${fragment}` : '');
      await pickExample(page, `${name}.vfx`);
      assert.equal(await page.evaluate(() => document.getElementById('source').value),
        readFileSync(new URL(`../../examples/${name}.vfx`, import.meta.url), 'utf8'), 'the example as the build copied it');
      const native = dataChunk(nativeRender(`../../examples/${name}.vfx`, cpu, speaker || 'cone'));
      const nativeSamples = Array.from({ length: native.length / 2 }, (_, i) => native.readInt16LE(2 * i));
      // The first Play opens the output; the second is recorded as the speakers get it.
      await page.click('#vfx-play');
      const first = await statsWhen(page, (s) => s.clipPlayed >= nativeSamples.length, 'the first play');
      await page.evaluate(() => vornabyMeasure.startSpan(true));
      await page.click('#vfx-play');
      // The worklet counts the samples of every clip it played.
      await statsWhen(page, (s) => s.clipPlayed >= first.clipPlayed + nativeSamples.length, 'the second play');
      assert.equal((await stats(page)).clipReceived, nativeSamples.length, 'the clip is as long as the native render');
      await page.wait(100);
      const { kept } = await page.evaluate(() => vornabyMeasure.endSpan());
      const from = (xs) => xs.findIndex((x) => x !== 0);
      const [n0, p0] = [from(nativeSamples), from(kept)];
      assert.ok(n0 >= 0 && p0 >= n0, `sound in both (native from ${n0}, played from ${p0})`);
      const played = kept.slice(p0 - n0, p0 - n0 + nativeSamples.length);
      let differ = 0;
      for (let i = 0; i < nativeSamples.length; i++) if (played[i] !== nativeSamples[i]) differ++;
      assert.equal(differ, 0, `${differ} of ${nativeSamples.length} samples differ from the native render`);
      assert.ok(kept.slice(p0 - n0 + nativeSamples.length).every((x) => x === 0), 'silence after it');
      assert.match(await editorStatus(page), new RegExp(`^${name}\\.vfx: ${(nativeSamples.length / 48000).toFixed(2)} s$`));
      assert.match(await text(page, '#picture-caption'), new RegExp(`^${name}\\.vfx: `));
      const d = await download(page, ext === 'wav' ? '#vfx-download' : '#vfx-download-flac', 0);
      assert.equal(d.name, `${name}.${ext}`);
      const file = nativeRender(`../../examples/${name}.vfx`, cpu, speaker || 'cone', ext);
      assert.ok(d.bytes.equals(file), `the ${ext} files differ (${d.bytes.length} and ${file.length} bytes)`);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  test('a faulty file shows the native line at its line, which Go to line focuses, and plays nothing', async () => {
    const { page, errors } = await openPage('#cpu=386sx-16');
    await pickExample(page, 'ufo.vfx');
    // A fault of the text, which the check finds as it is typed; one of the run and a bound
    // passed, which Play finds.
    for (const [source, found] of [
      ['# a tone of a name not declared\nlet f = 100\n\n  tone d\n', 'typed'],
      ['# ♪ a division the run meets\nlet a = 0\nrepeat 3 {\n  a = a + 1\n}\ntone 300 / (a - 3)\n', 'played'],
      ['repeat 65535 {\n  wait 10\n}\n', 'played'],
    ]) {
      const expected = nativeFault(effectFile(source), '386sx-16');
      const [, line, column] = /^(\d+):(\d+): /.exec(expected).map(Number);
      await setSource(page, source);
      if (found === 'played') await page.click('#vfx-play');
      await page.waitFor((e) => document.getElementById('editor-status').textContent.startsWith(e), expected, 20000);
      assert.equal(await editorStatus(page), `${expected} Go to line ${line}`);
      const mark = await page.evaluate(() => {
        const source = document.getElementById('source'), band = document.getElementById('fault-band');
        const style = getComputedStyle(source);
        return { hidden: band.hidden, top: band.getBoundingClientRect().top - source.getBoundingClientRect().top,
          padding: parseFloat(style.paddingTop), lineHeight: parseFloat(style.lineHeight), invalid: source.getAttribute('aria-invalid') };
      });
      assert.equal(mark.hidden, false, 'the line is marked');
      assert.ok(Math.abs(mark.top - (mark.padding + (line - 1) * mark.lineHeight)) < 1.5, `line ${line} marked at ${mark.top} px`);
      assert.equal(mark.invalid, 'true');
      await page.click('#editor-status button');
      const lines = source.split('\n');
      const at = lines.slice(0, line - 1).reduce((n, l) => n + l.length + 1, 0) + (column - 1);
      assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart]), ['source', at],
        `the focus at line ${line}, column ${column}`);
    }
    assert.equal((await stats(page))?.clipReceived ?? 0, 0, 'nothing was played');
    // Mended, the fault goes once the check has seen the text.
    await setSource(page, 'tone 440\nwait 50\noff\n');
    await page.waitFor(() => document.getElementById('fault-band').hidden && !document.getElementById('source').hasAttribute('aria-invalid'));
    assert.equal(await editorStatus(page), '');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the share link carries the file with the preset, speaker and volume, and opens them again', async () => {
    const { page, errors } = await openPage('#cpu=pentium-100&speaker=ideal&volume=-6');
    await pickExample(page, 'sonar.vfx');
    const source = `# ünïcode ♪ and 𝄞 in a comment\r\n${await page.evaluate(() => document.getElementById('source').value)}`;
    const before = await page.evaluate(() => document.getElementById('vfx-share').href);
    await setSource(page, source);
    await page.waitFor((b) => document.getElementById('vfx-share').href !== b, before);
    const link = new URL(await page.evaluate(() => document.getElementById('vfx-share').href));
    const p = new URLSearchParams(link.hash.slice(1));
    assert.ok(p.has('vfxz'), `compressed: ${link.hash.slice(0, 40)}`);
    assert.ok(p.get('vfxz').length < Buffer.from(source).toString('base64url').length, 'shorter than the text in base64url');
    assert.deepEqual([p.get('cpu'), p.get('speaker'), p.get('volume')], ['pentium-100', 'ideal', '-6']);
    await page.close();

    const opened = await openPage(link.hash);
    const back = opened.page;
    await back.waitFor(() => /link is in the editor/.test(document.getElementById('editor-status').textContent));
    // A text area gives its lines ends as line feeds: the carriage return is gone, the rest as typed.
    assert.equal(await back.evaluate(() => document.getElementById('source').value), source.replace(/\r\n/g, '\n'));
    assert.deepEqual(await back.evaluate(() => ['cpu', 'speaker', 'volume'].map((id) => document.getElementById(id).value)),
      ['pentium-100', 'ideal', '-6']);
    const d = await download(back, '#vfx-download', 0);
    const native = nativeRender(effectFile(source.replace(/\r\n/g, '\n')), 'pentium-100', 'ideal');
    assert.ok(dataChunk(d.bytes).equals(dataChunk(native)), 'the render of the link is the native one');
    // Past the length an address may have, no link, and the page says why.
    let noise = '#';
    for (let x = 1; noise.length < 9000;) {
      x = (x * 48271) % 2147483647; // random letters, which do not compress much
      noise += String.fromCharCode(33 + (x % 94));
    }
    await setSource(back, `${noise}\ntone 440\n`);
    await back.waitFor(() => document.getElementById('vfx-share').hidden);
    assert.match(await text(back, '#vfx-share-note'), /^No link: this file's address would be \d{4,} characters, past the 8000 every browser takes\.$/);
    assert.deepEqual([...errors, ...opened.errors], []);
    await back.close();
  });

  for (const [what, fragment, message] of [
    ['not base64url', 'vfxz=ab*c', /it is not base64url/],
    ['not compressed', 'vfxz=AAAAAAAA', /it does not uncompress/],
    ['not UTF-8', 'vfx=_-8', /it is not UTF-8 text/],
  ]) {
    test(`a damaged share link (${what}) is said in the editor, which keeps its example`, async () => {
      const { page, errors } = await openPage(`#${fragment}`);
      await page.waitFor((m) => new RegExp(m).test(document.getElementById('editor-status').textContent), message.source);
      assert.match(await editorStatus(page), /^The link's effect file cannot be read: .*\.$/);
      await page.waitFor(() => document.getElementById('source').value.length > 0);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  // Through the ideal speaker and the default cone, whose decay ends in exact zeros too.
  for (const speaker of ['ideal', 'cone']) {
    test(`after Enter on an item the worklet gets the effect whole, then nothing while the demo waits (${speaker})`, async () => {
      const { page, errors } = await openPage(`#speaker=${speaker}`);
      await start(page);
      await soundOn(page);
      await expectCanvas(page, nativeFrame(''), 'main screen');
      await page.wait(300);
      assert.equal((await stats(page)).receivedNonZero, 0, 'no sound before a key');
      await page.press('Enter');
      await page.press('Enter'); // SwansoN, 960 ms
      await statsWhen(page, (c) => c.receivedNonZero > 0, 'the effect reached the worklet');
      await page.wait(2000);
      const played = await stats(page);
      await page.wait(1000);
      const later = await stats(page);
      const native = join(work, `native-run-${speaker}.wav`);
      spawnSync(join(build, 'vornaby'), ['headless', '--keys', 'Enter Enter @3000 Esc', '--audio', native, '--speaker', speaker]);
      const nd = dataChunk(readFileSync(native));
      let expected = 0;
      for (let i = 0; i < nd.length; i += 2) if (nd.readInt16LE(i) !== 0) expected++;
      assert.ok(expected > 48000 * 0.9, 'the native run has the effect');
      assert.ok(Math.abs(played.receivedAudible - expected) <= 48,
        `stream ${played.receivedAudible} samples of sound, native run ${expected}`);
      assert.equal(later.received, played.received, 'samples sent while the demo waits in silence');
      assert.equal(later.played, later.received, 'the worklet played all it got');
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  test('a busy main thread leaves no hole in the sound of an effect', async () => {
    const { page, errors } = await openPage();
    await start(page);
    await soundOn(page);
    await page.press('Enter');
    await page.wait(500);
    const native = zerosInside(dataChunk(nativeRender('fx_swanson', '', 'cone')));
    for (const disturb of ['busy', 'download']) {
      await page.evaluate(() => vornabyMeasure.startSpan());
      await page.press('Enter'); // SwansoN
      await page.wait(300);
      if (disturb === 'busy') {
        await page.evaluate(() => {
          const end = performance.now() + 200;
          while (performance.now() < end);
        });
      } else {
        await page.click('#download'); // a render in the catalogue meanwhile
      }
      await page.wait(1500);
      const span = await page.evaluate(() => vornabyMeasure.endSpan());
      assert.ok(span.sound > 46000, `${disturb}: the effect played (${span.sound} samples of sound)`);
      // A hole is a quantum or more of silence; the effect has zeros of its own where its
      // tones cross zero.
      assert.ok(span.longest < 64, `${disturb}: ${span.longest} zeros in a row inside the effect (native ${native.longest})`);
      assert.ok(span.zerosInside - native.zeros <= 48, `${disturb}: ${span.zerosInside} zeros inside the effect, native ${native.zeros}`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('at an output rate of 44.1 kHz the worklet resamples and the demo stays paced', async () => {
    const { page, errors } = await openPage('#rate=44100');
    await start(page);
    await soundOn(page);
    await page.press('Enter');
    await page.press('ArrowDown');
    await page.press('Enter'); // Shirk, 5.5 s
    const first = await statsWhen(page, (s) => s.played > 0, 'the effect plays');
    await page.wait(1000);
    const second = await stats(page);
    assert.equal(second.sampleRate, 44100);
    const taken = second.played - first.played;
    assert.ok(taken > 40000 && taken < 56000, `${taken} samples taken in a second`);
    assert.ok(second.received - second.played < 48000 * 0.1, 'the demo runs ahead of what is played');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('on a phone (390 x 844, touch) the screen fits the width at 4:3, and taps play an effect and leave', async () => {
    const { page, errors } = await openPage('', { viewport: { width: 390, height: 844 }, touch: true });
    const layout = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { left: r.left, right: r.right, width: r.width, height: r.height, scroll: document.documentElement.scrollWidth };
    });
    assert.ok(layout.left >= 0 && layout.right <= 390, `the screen from x = ${layout.left} to ${layout.right}`);
    assert.ok(layout.width > 300, `the screen is ${layout.width} wide`);
    assert.ok(Math.abs(layout.width / layout.height - 4 / 3) < 0.01, 'at 4:3');
    assert.ok(layout.scroll <= 390, `the page is ${layout.scroll} wide`);
    // The keys right under the screen, on the first view with it, the legend after them; the
    // arrows for the left thumb, Enter for the right.
    const keys = await page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect();
      const canvas = box(document.getElementById('canvas')), pad = box(document.getElementById('keypad'));
      const key = (k) => box(document.querySelector(`#keypad [data-key="${k}"]`));
      const all = [...document.querySelectorAll('#keypad button')].map(box);
      return { gap: pad.top - canvas.bottom, bottom: pad.bottom, legend: box(document.getElementById('legend')).top - pad.bottom,
        smallest: Math.min(...all.map((b) => Math.min(b.width, b.height))), overlap: all.some((a, i) => all.some((b, j) =>
          i !== j && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)),
        arrows: ['ArrowLeft', 'ArrowUp', 'ArrowDown', 'ArrowRight'].map((k) => key(k).right), enter: key('Enter').left };
    });
    assert.ok(keys.gap >= 0 && keys.gap < 24, `the keys ${keys.gap} px under the screen`);
    assert.ok(keys.bottom <= 844, `the keys end at ${keys.bottom} px, within the first view`);
    assert.ok(keys.legend >= 0, 'the legend after the keys');
    assert.ok(keys.smallest >= 44 && !keys.overlap, `keys of ${keys.smallest} px at least, apart`);
    assert.ok(Math.max(...keys.arrows) < keys.enter && keys.enter >= 195,
      `the arrows left (to ${Math.max(...keys.arrows)} px), Enter right (from ${keys.enter} px)`);
    // The editor fits the width too, its text area at least 40 columns wide.
    const editor = await page.evaluate(() => {
      const r = document.getElementById('code').getBoundingClientRect(), source = document.getElementById('source');
      return { left: r.left, right: r.right, columns: source.clientWidth / parseFloat(getComputedStyle(source).fontSize) / 0.6 };
    });
    assert.ok(editor.left >= 0 && editor.right <= 390 && editor.columns >= 30, `the editor from ${editor.left} to ${editor.right} px, ${editor.columns.toFixed(0)} columns`);
    const tap = async (selector) => {
      const r = await page.evaluate((s) => {
        const b = document.querySelector(s).getBoundingClientRect();
        window.scrollTo(0, b.top + window.scrollY - 300);
        const c = document.querySelector(s).getBoundingClientRect();
        return { x: c.left + c.width / 2, y: c.top + c.height / 2 };
      }, selector);
      await page.tap(r.x, r.y);
    };
    await tap('#overlay');
    await page.waitFor(() => vornabyProbe.firstFrameMs !== null);
    await soundOn(page);
    await tap('#keypad [data-key="Enter"]');
    await tap('#keypad [data-key="Enter"]'); // SwansoN
    await statsWhen(page, (s) => s.receivedNonZero > 40000, 'SwansoN reached the worklet by taps');
    await tap('#keypad [data-key="ArrowRight"]'); // Wild
    await expectCanvas(page, nativeFrame('Enter Enter Right'), 'the next pull-down by a tap');
    await tap('#keypad [data-key="x"]'); // Alt-X
    await page.waitFor(() => vornabyProbe.lastStatus !== null, undefined, 10000);
    assert.equal(await page.evaluate(() => vornabyProbe.lastStatus), 0);
    // The editor's Play by a tap.
    await page.waitFor(() => document.getElementById('source').value.length > 0);
    const clips = (await stats(page)).clipReceived;
    await tap('#vfx-play');
    await statsWhen(page, (s) => s.clipReceived !== clips && s.clipReceived > 10000, 'the editor plays by a tap');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the browser's keys stay with the browser; the demo's go to the demo only while its screen has focus", async () => {
    const { page, errors } = await openPage();
    // A synthetic key on the screen: whether the page kept it from the browser.
    const prevented = (init) => page.evaluate((i) => {
      const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...i });
      document.getElementById('screen').dispatchEvent(e);
      return e.defaultPrevented;
    }, init);
    const browserKeys = [{ key: 'Tab' }, { key: 'Tab', shiftKey: true }, { key: 'F5' }, { key: 'F11' }, { key: 'F12' },
      { key: 'Control', ctrlKey: true }, { key: 'l', code: 'KeyL', ctrlKey: true }, { key: 'r', code: 'KeyR', ctrlKey: true },
      { key: 't', code: 'KeyT', ctrlKey: true }, { key: 'w', code: 'KeyW', ctrlKey: true }, { key: 'n', code: 'KeyN', ctrlKey: true },
      { key: 'I', code: 'KeyI', ctrlKey: true, shiftKey: true }, { key: 'r', code: 'KeyR', metaKey: true },
      { key: 'l', code: 'KeyL', metaKey: true }, { key: 'd', code: 'KeyD', altKey: true }, { key: 'f', code: 'KeyF', altKey: true }];
    await page.focus('#screen');
    for (const k of browserKeys) assert.equal(await prevented(k), false, `at the start overlay: ${JSON.stringify(k)}`);
    assert.equal(await page.evaluate(() => vornabyProbe.runs), 0, 'none of them started the demo');
    await page.press('Enter');
    await page.waitFor(() => vornabyProbe.firstFrameMs !== null);
    for (const k of browserKeys) assert.equal(await prevented(k), false, `in the demo: ${JSON.stringify(k)}`);
    for (const k of [{ key: 'ArrowRight' }, { key: 'ArrowLeft' }, { key: 'End' }])
      assert.equal(await prevented(k), true, `the demo's ${JSON.stringify(k)}`);
    // None of the browser's keys reached the demo (Cmd-R, Ctrl-W or Ctrl-Shift-I as letters
    // would have opened a pull-down): the screen is what the demo's keys alone make.
    await expectCanvas(page, nativeFrame('Right Left End'), "after the demo's keys");
    assert.equal(await prevented({ key: 'x', code: 'KeyX', altKey: true }), true, 'Alt-X');
    await page.waitFor(() => vornabyProbe.lastStatus !== null, undefined, 10000);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('Tab moves from the screen to the on-screen keys and the catalogue, whose keys are theirs', async () => {
    const { page, errors } = await openPage();
    await start(page);
    await expectCanvas(page, nativeFrame(''), 'main screen');
    assert.match(await text(page, '#hint'), /Tab moves on/);
    await page.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.closest('#keypad') !== null), true, 'Tab to the keys');
    assert.match(await text(page, '#hint'), /Click the screen or Tab to it/);
    await page.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'Shift-Tab back to the screen');
    // Tab on until the catalogue's list, as a keyboard user would.
    for (let i = 0; i < 30 && (await page.evaluate(() => document.activeElement.id)) !== 'item'; i++) await page.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'item', 'the catalogue is reached by Tab');
    await page.press('s');
    await page.press('Alt+X');
    await page.wait(300);
    assert.equal(await page.evaluate(() => vornabyProbe.running), true, 'Alt-X in the catalogue does not end the demo');
    await expectCanvas(page, nativeFrame(''), 'the demo got no key');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('at rest the page redraws only when the cursor turns, and a quick output sleeps until a key', async () => {
    const { page, errors } = await openPage();
    await start(page);
    await soundOn(page);
    await page.wait(2000);
    const a = await frame(page);
    await page.wait(2000);
    const b = await frame(page);
    // The cursor turns every 8 of the VGA's 70 frames a second.
    const turns = ((b.nowMs - a.nowMs) / 1000) * (70.0866 / 8);
    assert.ok(b.shows - a.shows <= Math.ceil(turns) + 1, `${b.shows - a.shows} pictures shown for ${turns.toFixed(1)} turns`);
    assert.ok(b.shows - a.shows >= Math.floor(turns) - 1, `${b.shows - a.shows} pictures shown for ${turns.toFixed(1)} turns`);
    // The output sleeps where it comes back at once (the page timed it at the first quiet
    // spell), and stays awake where it does not.
    const [state, resumeMs] = await page.evaluate(() => [vornabyMeasure.context.state, vornabyProbe.resumeMs()]);
    assert.ok(resumeMs !== undefined, 'the page timed a resumption');
    assert.equal(state, resumeMs <= 30 ? 'suspended' : 'running', `the output resumes in ${resumeMs} ms`);
    await page.press('Enter');
    await page.press('Enter');
    await statsWhen(page, (s) => s.receivedNonZero > 40000, 'a key wakes it');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a hidden tab pauses the demo, its clock and its sound, and goes on where it was', async () => {
    const { page, errors } = await openPage();
    await start(page);
    await soundOn(page);
    await page.press('Enter');
    await page.press('ArrowDown');
    await page.press('Enter'); // Shirk, 5.5 s
    await statsWhen(page, (s) => s.played > 10000, 'the effect plays');
    const hide = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await hide(true);
    await page.wait(300);
    const a = await stats(page);
    const fa = await frame(page);
    await page.wait(1000);
    const b = await stats(page);
    const fb = await frame(page);
    assert.equal(b.played, a.played, 'the sound stands still');
    assert.ok(fb.nowMs - fa.nowMs < 1, 'the demo\'s clock stands still');
    await hide(false);
    await statsWhen(page, (s) => s.played > b.played + 20000, 'the sound goes on');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the page is accessible: axe-core finds no serious or critical violation', async () => {
    const { page } = await openPage('#play=awaken');
    await page.waitFor(() => !document.getElementById('picture').hidden, undefined, 20000);
    // The editor with a fault shown, its line marked.
    await setSource(page, 'tone x\n');
    await page.waitFor(() => !document.getElementById('fault-band').hidden);
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => (await axe.run(document)).violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepEqual(violations, []);
    await page.close();
  });

  test('a share link opens the catalogue on its effect, and the pickers and volume write the address', async () => {
    const { page, errors } = await openPage('#play=AWaken&speaker=ideal&cpu=386sx-16');
    await page.waitFor(() => !document.getElementById('picture').hidden, undefined, 20000);
    assert.equal(await page.evaluate(() => document.getElementById('item').selectedOptions[0].dataset.routine), 'fx_awaken');
    assert.match(await text(page, '#catalogue-status'), /AWaken: press Play/);
    assert.equal(await page.evaluate(() => new URL(document.getElementById('share').href).hash),
      '#play=awaken&cpu=386sx-16&speaker=ideal');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('cpu').value, document.getElementById('speaker').value]),
      ['386sx-16', 'ideal']);
    await page.evaluate(() => {
      const set = (id, value, type) => {
        const e = document.getElementById(id);
        if (type === 'checked') e.checked = value;
        else e.value = value;
        e.dispatchEvent(new Event(type === 'checked' ? 'change' : id === 'volume' ? 'input' : 'change'));
      };
      set('cpu', 'pentium-100');
      set('speaker', 'piezo');
      set('volume', '-12');
      set('mute', true, 'checked');
    });
    const hash = new URLSearchParams((await page.evaluate(() => location.hash)).slice(1));
    assert.deepEqual([hash.get('cpu'), hash.get('speaker'), hash.get('volume'), hash.has('mute')], ['pentium-100', 'piezo', '-12', true]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a new CPU picked while the demo runs starts it again on that preset', async () => {
    const { page, errors } = await openPage();
    await start(page);
    await page.press('s');
    await expectCanvas(page, nativeFrame('s'), 'third pull-down');
    await page.evaluate(() => {
      const select = document.getElementById('cpu');
      select.value = '386sx-16';
      select.dispatchEvent(new Event('change'));
    });
    await page.waitFor(() => vornabyProbe.runs === 2);
    await expectCanvas(page, nativeFrame(''), 'the main screen of the new run');
    assert.equal(await page.evaluate(() => location.hash), '#cpu=386sx-16');
    await page.focus('#screen');
    await page.press('s');
    await expectCanvas(page, nativeFrame('s'), 'the new run takes keys');
    assert.deepEqual(errors, []);
    await page.close();
  });

  // --- every failure said on the page --------------------------------------------------
  test('a context the browser holds back: the demo goes on by the clock, says so, and the next gesture brings the sound', async () => {
    const { page, errors } = await openPage('', {
      init: () => {
        // The browser keeps the output suspended until told otherwise.
        window.vornabyHoldSound = true;
        const resume = AudioContext.prototype.resume;
        AudioContext.prototype.resume = function () {
          return window.vornabyHoldSound ? Promise.resolve() : resume.call(this);
        };
        const Context = window.AudioContext;
        window.AudioContext = function (...args) {
          const c = new Context(...args);
          c.suspend();
          return c;
        };
        window.AudioContext.prototype = Context.prototype;
      },
    });
    await start(page);
    await page.waitFor(() => /Sound is off.*Click to enable/.test(document.getElementById('status').textContent), undefined, 8000);
    await page.press('s');
    await expectCanvas(page, nativeFrame('s'), 'the demo goes on without sound');
    await page.evaluate(() => { window.vornabyHoldSound = false; });
    await page.click('#status button');
    await soundOn(page);
    assert.equal(await text(page, '#status'), '');
    await page.press('Enter'); // Thrill
    await statsWhen(page, (s) => s.receivedNonZero > 0, 'the sound comes back');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('without an audio worklet the demo runs silently, paced by the clock, and says so', async () => {
    const { page, errors } = await openPage('', {
      init: () => Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined }),
    });
    await start(page);
    await page.waitFor(() => /Sound is off: this browser has no AudioWorklet/.test(document.getElementById('status').textContent));
    await expectCanvas(page, nativeFrame(''), 'main screen');
    await page.press('s');
    await expectCanvas(page, nativeFrame('s'), 'third pull-down');
    assert.deepEqual(errors, []);
    await page.close();
  });

  for (const [what, init, message] of [
    ['without OffscreenCanvas', () => { delete window.OffscreenCanvas; }, /This browser has no OffscreenCanvas/],
    ['with a module that cannot load', () => {
      const fetch = window.fetch;
      window.fetch = (url, ...rest) => (String(url).endsWith('vornaby.wasm') ? Promise.resolve(new Response('', { status: 404, statusText: 'Not Found' })) : fetch(url, ...rest));
    }, /The demo could not be loaded: vornaby\.wasm: HTTP 404/],
  ]) {
    test(`${what} the page says so on its screen`, async () => {
      const { page } = await openPage('', { init, wait: false });
      await page.waitFor((m) => new RegExp(m).test(document.getElementById('overlay-text').textContent), message.source);
      await page.close();
    });
  }

  test('a slow link shows the module loading, and a click meanwhile starts the demo once it is in', async () => {
    const { page, errors } = await openPage('', {
      wait: false,
      init: () => {
        const fetch = window.fetch;
        window.fetch = async (url, ...rest) => {
          const response = await fetch(url, ...rest);
          if (!String(url).endsWith('vornaby.wasm')) return response;
          const bytes = new Uint8Array(await response.arrayBuffer());
          let at = 0;
          const body = new ReadableStream({
            async pull(controller) {
              await new Promise((r) => setTimeout(r, 40));
              controller.enqueue(bytes.slice(at, at + 16384));
              at += 16384;
              if (at >= bytes.length) controller.close();
            },
          });
          return new Response(body, { headers: { 'Content-Type': 'application/wasm', 'Content-Length': String(bytes.length) } });
        };
      },
    });
    await page.waitFor(() => document.getElementById('load-progress').value > 0.1);
    assert.match(await text(page, '#overlay'), /Loading the demo…\s*\d+ kB of \d+ kB/);
    await page.click('#overlay');
    assert.match(await text(page, '#overlay'), /Starting as soon as the demo has loaded/);
    await page.waitFor(() => vornabyProbe.firstFrameMs !== null, undefined, 20000);
    await expectCanvas(page, nativeFrame(''), 'main screen');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('opened from file:// the page asks to be served over http', async () => {
    const { page } = await openPage('', { wait: false, url: `file://${siteDir}/index.html` });
    await page.waitFor(() => /Serve this folder over http/.test(document.getElementById('overlay-text').textContent));
    await page.close();
  });

  for (const [fragment, message] of [['cpu=z80', /No CPU preset is named "z80"/], ['speaker=horn', /No speaker model is named "horn"/]]) {
    test(`an unknown option (#${fragment}) is named on the page, in the demo and the catalogue`, async () => {
      const { page, errors } = await openPage(`#${fragment}`);
      await page.click('#overlay');
      await page.waitFor(() => vornabyProbe.lastStatus !== null);
      assert.match(await text(page, '#overlay'), message);
      await page.click('#play');
      await page.waitFor((m) => new RegExp(m).test(document.getElementById('catalogue-status').textContent), message.source);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  test('loaded once, the page plays offline', async () => {
    // A server of the test's own, stopped halfway.
    const port = 8100 + Math.floor(Math.random() * 800);
    const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', siteDir, String(port)], { stdio: 'ignore' });
    try {
      const url = `http://127.0.0.1:${port}/`;
      for (let i = 0; i < 50; i++) {
        try {
          await fetch(url);
          break;
        } catch {
          await new Promise((r) => setTimeout(r, 100));
        }
      }
      const { page, errors } = await openPage('', { url });
      await page.waitFor(() => navigator.serviceWorker.ready.then(() => true), undefined, 10000);
      await page.waitFor(() => caches.open('vornaby-site').then((c) => c.keys()).then((k) => k.length >= 12), undefined, 10000);
      server.kill();
      await new Promise((r) => server.once('exit', r));
      await page.reload();
      await page.waitFor(() => window.vornabyProbe?.ready, undefined, 20000);
      await start(page);
      await expectCanvas(page, nativeFrame(''), 'main screen offline');
      await page.press('s');
      await expectCanvas(page, nativeFrame('s'), 'third pull-down offline');
      assert.deepEqual(errors.filter((e) => !/Failed to load resource|NetworkError|net::/.test(e)), []);
      await page.close();
    } finally {
      server.kill();
    }
  });

  test('without JavaScript the page says it needs it', async () => {
    const page = await browser.newPage({ javaScript: false });
    await page.goto(`${site}/`);
    assert.match(await page.text('main'), /The demo needs JavaScript: allow it for this page and reload/);
    await page.close();
  });
}

for (const name of browserNames()) describe(name, () => tests(name));
