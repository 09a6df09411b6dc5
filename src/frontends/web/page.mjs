// SPDX-License-Identifier: GPL-3.0-or-later
// The page: the demo on a canvas with sound through an audio worklet, and the catalogue.
// Options in the address fragment: #cpu=486dx2-66 (a CPU preset), speaker=cone|piezo|ideal (the
// loudspeaker heard, cone when not given), rate=44100 (ask the audio context for another
// rate, which makes the worklet resample; for trying that path); joined by &.
import createVornaby from './vornaby.js';
import { drawSpectrogram, kTopHz } from './spectrogram.mjs';

const kRate = 48000;
const kShift = 1, kCtrl = 2, kAlt = 4; // modifier bits of vornaby_key

// Read at each use, so that an edited address counts from the next start or render.
const option = (name, fallback) => new URLSearchParams(location.hash.slice(1)).get(name) ?? fallback;
const canvas = document.getElementById('screen');
const overlay = document.getElementById('overlay');
const overlayText = document.getElementById('overlay-text');
const overlayNote = document.getElementById('overlay-note');
const statusLine = document.getElementById('status');
const itemSelect = document.getElementById('item');
const playButton = document.getElementById('play');
const downloadButton = document.getElementById('download');
const picture = document.getElementById('picture');
const pictureCaption = document.getElementById('picture-caption');
const spectrogram = document.getElementById('spectrogram');
const context2d = canvas.getContext('2d');

// What tests and measurements read; nothing on the page depends on it.
const probe = { firstFrameMs: null, keyToSoundMs: [], runs: 0, lastStatus: null, running: false };
window.vornabyProbe = probe;

// One compiled module, one instance per demo run (fresh program state) plus one for the
// catalogue.
const wasm = WebAssembly.compileStreaming(fetch(new URL('vornaby.wasm', import.meta.url)));
function instance(page) {
  return createVornaby({
    page,
    instantiateWasm(imports, receive) {
      wasm.then((module) => WebAssembly.instantiate(module, imports)).then((i) => receive(i));
      return {};
    },
  });
}

// --- sound ---------------------------------------------------------------------------------
class Sound {
  constructor() {
    this.waiting = new Map(); // stats requests by id
  }
  // Opens the audio output; false, with the reason on the page, when the browser has none
  // (audio worklets need a secure context: https, or http from this machine).
  async open() {
    if (this.context) return true;
    let context;
    try {
      try {
        context = new AudioContext({ sampleRate: Number(option('rate', kRate)), latencyHint: 'interactive' });
      } catch {
        context = new AudioContext({ latencyHint: 'interactive' }); // the worklet resamples
      }
      await context.audioWorklet.addModule(new URL('worklet.js', import.meta.url));
      this.node = new AudioWorkletNode(context, 'vornaby-speaker', { outputChannelCount: [2] });
      this.node.connect(context.destination);
      this.played = 0;
      this.run = 0;
      this.node.port.onmessage = (e) => this.receive(e.data);
      await context.resume();
      this.context = context;
      return true;
    } catch (error) {
      context?.close();
      statusLine.textContent = `No sound (${error.message}); the demo is paced by the clock.`;
      return false;
    }
  }
  receive(m) {
    if (m.type === 'played') {
      // Reports sent before the worklet saw the last reset belong to the run before.
      if (m.run === this.run) this.played = m.played;
    } else if (m.type === 'sound' && this.markTime !== undefined) {
      probe.keyToSoundMs.push((m.contextTime - this.markTime) * 1000);
      this.markTime = undefined;
    } else if (m.type === 'stats') {
      this.waiting.get(m.id)?.(m);
      this.waiting.delete(m.id);
    }
  }
  // A new demo run: its sample 0 is the ring's next.
  reset() {
    this.played = 0;
    this.run += 1;
    this.node.port.postMessage({ type: 'reset', run: this.run });
  }
  write(samples) {
    const copy = new Float32Array(samples);
    this.node.port.postMessage({ type: 'stream', samples: copy }, [copy.buffer]);
  }
  playClip(samples) {
    const copy = new Float32Array(samples);
    this.node.port.postMessage({ type: 'clip', samples: copy }, [copy.buffer]);
  }
  // Measures the time from now (a key press) to the next non-zero sample sent out.
  mark() {
    this.markTime = this.context.currentTime;
    this.node.port.postMessage({ type: 'mark' });
  }
  // The worklet's counts; null before the output is open.
  stats() {
    if (!this.context) return Promise.resolve(null);
    const id = Math.random();
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.node.port.postMessage({ type: 'stats', id });
    });
  }
}
const sound = new Sound();
probe.stats = () => sound.stats();
probe.outputLatency = () =>
  `${sound.context?.sampleRate} Hz, base latency ${(sound.context?.baseLatency * 1000).toFixed(1)} ms, ` +
  `output latency ${(sound.context?.outputLatency * 1000).toFixed(1)} ms`;

// --- the screen ----------------------------------------------------------------------------
// The module draws the VGA frame as a 4:3 display shows it, 720 x 540 pixels a step; the
// canvas takes as many steps as fit and maps them one to one onto the screen's pixels, so
// the picture stays sharp. Where not even one step fits, the browser shrinks it.
let factor = 1;
function fitCanvas() {
  const dpr = window.devicePixelRatio || 1;
  const roomW = Math.max(1, window.innerWidth - 24) * dpr;
  const roomH = Math.max(1, window.innerHeight - 120) * dpr;
  factor = Math.max(1, Math.min(8, Math.floor(Math.min(roomW / 720, roomH / 540))));
  const shrink = Math.min(1, roomW / (720 * factor), roomH / (540 * factor));
  canvas.style.width = `${(720 * factor * shrink) / dpr}px`;
  canvas.style.height = `${(540 * factor * shrink) / dpr}px`;
}
window.addEventListener('resize', fitCanvas);
fitCanvas();

let image = null;
function drawFrame(mod) {
  const width = mod._vornaby_picture_width();
  const height = mod._vornaby_picture_height();
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  if (image?.width !== width || image?.height !== height) image = context2d.createImageData(width, height);
  const at = mod._vornaby_picture();
  const rgb = mod.HEAPU8.subarray(at, at + width * height * 3);
  const rgba = image.data;
  for (let s = 0, d = 0; s < rgb.length; s += 3, d += 4) {
    rgba[d] = rgb[s];
    rgba[d + 1] = rgb[s + 1];
    rgba[d + 2] = rgb[s + 2];
    rgba[d + 3] = 255;
  }
  context2d.putImageData(image, 0, 0);
  if (probe.firstFrameMs === null) probe.firstFrameMs = performance.now();
}

// --- keys ----------------------------------------------------------------------------------
// A keyboard event as vornaby_key names keys: the browser's name of the key (a character as
// typed, or "Enter", "ArrowUp", "F1"), with Alt or Ctrl a letter or digit by the key's place
// (code), as on a US keyboard.
function keyIdentity(e) {
  const modifiers = (e.shiftKey ? kShift : 0) | (e.ctrlKey ? kCtrl : 0) | (e.altKey ? kAlt : 0);
  const letter = /^Key([A-Z])$/.exec(e.code);
  const digit = /^Digit([0-9])$/.exec(e.code);
  if ((e.altKey || e.ctrlKey) && (letter || digit)) return { name: letter ? letter[1].toLowerCase() : digit[1], modifiers };
  if (e.key === 'Spacebar') return { name: ' ', modifiers };
  return { name: e.key, modifiers };
}

// --- the demo ------------------------------------------------------------------------------
let demo = null; // the running instance

// What a negative status of vornaby_run_demo or vornaby_render says.
function optionError(code, cpu, speaker) {
  if (code === -1) return `No CPU preset is named "${cpu}"`;
  if (code === -2) return `No speaker model is named "${speaker}" (cone, piezo or ideal)`;
  return null;
}

async function startDemo() {
  overlay.hidden = true;
  const cpu = option('cpu', '');
  const speaker = option('speaker', '');
  if (await sound.open()) sound.reset();
  const clockStart = performance.now();
  const page = {
    writeSamples: (samples) => sound.context && sound.write(samples),
    samplesPlayed: () => (sound.context ? sound.played : ((performance.now() - clockStart) * kRate) / 1000),
  };
  const mod = await instance(page);
  mod.keyName = mod._malloc(32);
  demo = mod;
  probe.running = true;
  probe.runs++;
  const frames = () => {
    if (mod._vornaby_picture_update(factor)) drawFrame(mod);
    if (demo === mod) requestAnimationFrame(frames);
  };
  requestAnimationFrame(frames);
  const status = await mod.ccall('vornaby_run_demo', 'number', ['string', 'string'], [cpu, speaker],
    { async: true });
  demo = null;
  probe.running = false;
  probe.lastStatus = status;
  if (mod._vornaby_picture_update(factor)) drawFrame(mod);
  const error = optionError(status, cpu, speaker);
  overlayText.textContent = error ?? 'Click or press a key to start again';
  overlayNote.textContent = error ? '' : `The demo ended (exit status ${status}).`;
  overlay.hidden = false;
}

overlay.addEventListener('click', () => startDemo());
document.addEventListener('keydown', (e) => {
  if (!overlay.hidden) {
    if (e.target === document.body && !e.repeat) {
      e.preventDefault();
      startDemo();
    }
    return;
  }
  if (!demo || (e.target !== document.body && e.target !== canvas)) return;
  const { name, modifiers } = keyIdentity(e);
  demo.stringToUTF8(name, demo.keyName, 32);
  if (demo._vornaby_key(demo.keyName, modifiers) === 0) return;
  demo.page.wake?.(); // the program sleeps: let it take the key now
  e.preventDefault();
  if (sound.context) sound.mark();
});

// --- the catalogue -------------------------------------------------------------------------
const catalogue = await instance(null);
const pulldowns = JSON.parse(catalogue.UTF8ToString(catalogue._vornaby_catalogue()));
pulldowns.forEach((p, pi) => {
  const group = document.createElement('optgroup');
  group.label = p.title.trim();
  p.items.forEach((item, ii) => {
    const option = document.createElement('option');
    option.value = `${pi}:${ii}`;
    option.textContent = item.label.trim() + (item.routine ? '' : ' (plays nothing)');
    option.dataset.routine = item.routine ?? '';
    group.append(option);
  });
  itemSelect.append(group);
});
probe.catalogueItems = pulldowns.reduce((n, p) => n + p.items.length, 0);

function chosen() {
  const option = itemSelect.selectedOptions[0];
  const [pulldown, item] = option.value.split(':').map(Number);
  return { pulldown, item, routine: option.dataset.routine };
}
function updateButtons() {
  const { routine } = chosen();
  playButton.disabled = downloadButton.disabled = !routine;
}
// Renders the chosen item offline; null (with a note on the page) when it cannot be.
function render() {
  const { pulldown, item, routine } = chosen();
  const cpu = option('cpu', '');
  const speaker = option('speaker', '');
  const count = catalogue.ccall('vornaby_render', 'number', ['number', 'number', 'string', 'string'],
    [pulldown, item, cpu, speaker]);
  if (count < 0) {
    statusLine.textContent = `${optionError(count, cpu, speaker) ?? 'This item plays nothing'}.`;
    picture.hidden = true;
    return null;
  }
  const at = catalogue._vornaby_rendered_samples() >> 2;
  drawSpectrogram(spectrogram, catalogue.HEAPF32.subarray(at, at + count));
  pictureCaption.textContent = `${routine}: ${(count / kRate).toFixed(2)} s across, 0 to ${kTopHz / 1000} kHz up, ` +
    '-100 to 0 dBFS from black to white';
  picture.hidden = false;
  return { routine, count };
}
itemSelect.addEventListener('change', () => {
  picture.hidden = true; // it shows the last render
  updateButtons();
});
playButton.addEventListener('click', async () => {
  const r = render();
  if (!r) return;
  if (!(await sound.open())) return;
  const at = catalogue._vornaby_rendered_samples() >> 2;
  sound.playClip(catalogue.HEAPF32.subarray(at, at + r.count));
  statusLine.textContent = `${r.routine}: ${(r.count / kRate).toFixed(2)} s`;
});
downloadButton.addEventListener('click', () => {
  const r = render();
  if (!r) return;
  const at = catalogue._vornaby_rendered_wav();
  const bytes = catalogue.HEAPU8.slice(at, at + catalogue._vornaby_rendered_wav_size());
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }));
  link.download = `${r.routine}.wav`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});
itemSelect.disabled = false;
updateButtons();
probe.ready = performance.now();
