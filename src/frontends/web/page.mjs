// SPDX-License-Identifier: GPL-3.0-or-later
// The page's main thread: lays the page out, loads the module for the workers, forwards keys
// and taps to the demo's worker, opens the sound, and runs the catalogue's controls. The
// demo, its screen and the catalogue's renders run in workers (demo-worker.mjs,
// catalogue-worker.mjs); the demo's samples go from its worker to the audio worklet directly.
// Options in the address fragment, joined by &: cpu=486dx2-66 (a CPU preset), speaker=cone |
// piezo | ideal, volume=DB (-60 to 12), mute, play=NAME (the catalogue opens on that effect),
// vfx=TEXT or vfxz=TEXT (an effect file for the editor: effect-link.mjs), rate=44100 (asks
// the audio context for another rate, which makes the worklet resample).
import { Editor } from './editor.mjs';
import { effectFrom, effectParameter, kMaxAddressLength } from './effect-link.mjs';

const kRate = 48000;
const kShift = 1, kAlt = 4; // modifier bits of vornaby_key
const kSoundStartMs = 3000; // how long the output may take to open before the page says it is off
const kQuickWakeMs = 30; // an output that resumes as fast as this may sleep while the demo is quiet
const $ = (id) => document.getElementById(id);
const screen = $('screen'), canvas = $('canvas'), overlay = $('overlay'), overlayText = $('overlay-text');
const overlayNote = $('overlay-note'), progress = $('load-progress'), statusLine = $('status'), hint = $('hint');
const itemSelect = $('item'), playButton = $('play'), downloadButton = $('download');
const flacButton = $('download-flac'), shareLink = $('share'), catalogueStatus = $('catalogue-status');
const picture = $('picture'), pictureCaption = $('picture-caption'), spectrogram = $('spectrogram');
const cpuSelect = $('cpu'), speakerSelect = $('speaker'), volumeInput = $('volume'), volumeValue = $('volume-value');
const muteInput = $('mute'), fullscreenButton = $('fullscreen');
const effectPlay = $('vfx-play'), effectDownload = $('vfx-download'), effectFlac = $('vfx-download-flac');
const effectShare = $('vfx-share'), editorStatus = $('editor-status');

// What tests and measurements read; nothing on the page depends on it.
const probe = { ready: null, firstFrameMs: null, runs: 0, lastStatus: null, running: false, catalogueItems: 0 };
window.vornabyProbe = probe;

// --- the address --------------------------------------------------------------------------
const params = () => new URLSearchParams(location.hash.slice(1));
const option = (name, fallback = '') => params().get(name) ?? fallback;
function setOption(name, value) {
  const p = params();
  if (value === null || value === '') p.delete(name);
  else p.set(name, value);
  history.replaceState(null, '', `#${p.toString().replace(/=(?=&|$)/g, '')}`);
}

// One line under the screen; `action` adds a button to it.
function say(text, action = null) {
  statusLine.textContent = text;
  if (action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = action.label;
    button.addEventListener('click', action.run);
    statusLine.append(button);
  }
}
function showOverlay(text, note = '') {
  overlayText.textContent = text;
  overlayNote.textContent = note;
  overlay.hidden = false;
}

// --- what this browser has -----------------------------------------------------------------
function missingFeature() {
  if (typeof WebAssembly !== 'object') return 'WebAssembly';
  if (typeof Worker !== 'function') return 'Web Workers';
  if (typeof OffscreenCanvas !== 'function' || !HTMLCanvasElement.prototype.transferControlToOffscreen)
    return 'OffscreenCanvas';
  return null;
}
// Why there is no sound, or null: audio worklets need a secure context (https, or http from
// this machine).
function noSoundReason() {
  if (typeof AudioContext !== 'function') return 'this browser has no Web Audio';
  if (!window.isSecureContext) return 'audio worklets need https (or http from this machine)';
  if (typeof AudioWorkletNode !== 'function') return 'this browser has no AudioWorklet';
  return null;
}

// --- sound -------------------------------------------------------------------------------
// The audio context, the worklet and the volume. The demo's worker gets a port to the
// worklet whenever the context runs; while it does not (no device, no gesture yet, the
// browser suspended it), the demo is paced by the clock and the page says so.
class Sound {
  constructor() {
    this.context = null;
    this.node = null;
    this.connected = false; // the demo's worker has a port to the worklet
    this.hidden = false; // suspended by the page while the tab is hidden
    this.sleeping = false; // suspended by the page while the demo has nothing to play
    this.quiet = false; // the demo said it has nothing to play, and no key or sound came since
    this.waiting = new Map();
    this.failure = noSoundReason();
  }
  // Called within a gesture, so that the browser lets the context start.
  open() {
    if (this.failure) return Promise.resolve(false);
    this.askedAt = performance.now();
    if (!this.context) {
      try {
        try {
          this.context = new AudioContext({ sampleRate: Number(option('rate', kRate)), latencyHint: 'interactive' });
        } catch {
          this.context = new AudioContext({ latencyHint: 'interactive' }); // the worklet resamples
        }
      } catch (error) {
        this.failure = error.message;
        return Promise.resolve(false);
      }
      this.ready = this.setUp();
    } else {
      this.resume();
    }
    return this.ready;
  }
  async setUp() {
    const context = this.context;
    try {
      if (!context.audioWorklet) throw new Error('this browser has no AudioWorklet');
      await context.audioWorklet.addModule(new URL('worklet.js', import.meta.url));
      this.node = new AudioWorkletNode(context, 'vornaby-speaker', { outputChannelCount: [2] });
      this.gain = new GainNode(context);
      this.node.connect(this.gain).connect(context.destination);
      this.node.port.onmessage = (e) => this.waiting.get(e.data.id)?.(e.data);
      this.applyVolume();
      context.onstatechange = () => this.stateChanged();
      this.resume();
      this.stateChanged();
      return true;
    } catch (error) {
      this.failure = error.message;
      this.context = null;
      context.close().catch(() => {});
      this.said();
      return false;
    }
  }
  resume() {
    if (this.sleeping) this.wake();
    if (this.context && this.context.state !== 'running' && !this.hidden) this.context.resume().catch(() => {});
  }
  stateChanged() {
    if (!this.node) return;
    const running = this.context.state === 'running';
    if (running && !this.connected) {
      // A fresh channel for every connection: the worklet drops what it had queued.
      const channel = new MessageChannel();
      this.node.port.postMessage({ type: 'port', port: channel.port1 }, [channel.port1]);
      const gapSamples = Math.ceil((this.context.baseLatency || 0) * kRate);
      demoWorker.postMessage({ type: 'audio', port: channel.port2, gapSamples }, [channel.port2]);
      this.connected = true;
    } else if (!running && this.connected && !this.hidden && !this.sleeping && !this.waking) {
      demoWorker.postMessage({ type: 'audio', port: null });
      this.connected = false;
    }
    this.said();
  }
  // The sound's state on the status line while the demo runs.
  said() {
    if (!probe.running) return;
    if (this.failure) say(`Sound is off: ${this.failure}; the demo runs silently, paced by the clock.`);
    else if (this.connected) say('');
    else if (performance.now() - this.askedAt < kSoundStartMs) {
      // Some browsers take a second or two to open the output.
      say('Starting the sound…');
      clearTimeout(this.sayLater);
      this.sayLater = setTimeout(() => this.said(), kSoundStartMs);
    } else {
      say('Sound is off: the browser holds it back.', {
        label: 'Click to enable',
        run: () => {
          this.open();
          screen.focus(); // the keys go on to the demo
        },
      });
    }
  }
  setHidden(hidden) {
    if (!this.context || !this.node) return;
    if (hidden && (this.context.state === 'running' || this.sleeping)) {
      this.hidden = true;
      this.context.suspend();
    } else if (!hidden && this.hidden) {
      this.hidden = false;
      if (!this.sleeping) this.context.resume();
    }
  }
  // While the demo waits for a key in silence, the output sleeps: a running audio context
  // costs more CPU than the demo itself. A key, a tap or the demo's next sound wakes it; if it
  // does not come back, the demo goes on paced by the clock.
  async sleep() {
    if (!this.connected || this.hidden || this.waking || this.context.state !== 'running') return;
    // Some outputs take a long time to come back (Firefox's over PulseAudio, hundreds of
    // milliseconds): at the first quiet spell the page times a suspension and a resumption,
    // and lets the output sleep only where it comes back at once.
    if (this.quickWake === undefined) {
      this.waking = true;
      await this.context.suspend();
      const start = performance.now();
      await this.context.resume();
      const time = this.context.currentTime;
      while (this.context.currentTime === time && performance.now() - start < 1000) await new Promise((r) => setTimeout(r, 2));
      this.resumeMs = performance.now() - start;
      this.quickWake = this.resumeMs <= kQuickWakeMs;
      this.waking = false;
      this.stateChanged();
    }
    // The demo may have made a sound or had a key meanwhile.
    if (!this.quiet || !this.quickWake || !this.connected || this.hidden || this.context.state !== 'running') return;
    this.sleeping = true;
    this.suspended = this.context.suspend().catch(() => {});
  }
  // Resumes once the suspension is through (a resume while it is pending may be lost), and
  // once more if the context did not come back.
  async wake() {
    this.quiet = false;
    if (!this.sleeping) return;
    this.sleeping = false;
    this.waking = true;
    demoWorker.postMessage({ type: 'woken' });
    await this.suspended;
    for (let tries = 0; tries < 2 && !this.hidden && !this.sleeping && this.context.state !== 'running'; tries++)
      await this.context.resume().catch(() => {});
    this.waking = false;
    this.stateChanged();
  }
  applyVolume() {
    if (!this.gain) return;
    const db = Math.min(12, Math.max(-60, Number(option('volume', '0')) || 0));
    this.gain.gain.value = params().has('mute') ? 0 : 10 ** (db / 20);
  }
  playClip(samples) {
    this.node?.port.postMessage({ type: 'clip', samples }, [samples.buffer]);
  }
  // The worklet's counts; null before the output is open.
  stats() {
    if (!this.node) return Promise.resolve(null);
    const id = Math.random();
    return new Promise((resolve) => {
      this.waiting.set(id, (m) => {
        this.waiting.delete(id);
        resolve(m);
      });
      this.node.port.postMessage({ type: 'stats', id });
    });
  }
}
const sound = new Sound();
probe.stats = () => sound.stats();
probe.sound = () => (sound.connected ? 'worklet' : sound.failure ? `off: ${sound.failure}` : 'held back');
probe.resumeMs = () => sound.resumeMs;

// A context the browser suspended comes back with the next gesture on the page.
for (const type of ['pointerdown', 'keydown']) {
  document.addEventListener(type, () => {
    if (!probe.running) return;
    sound.wake();
    sound.resume();
  }, { capture: true });
}

// --- layout ------------------------------------------------------------------------------
// The frame is 720 x 540 pixels; it is shown at as many whole steps of the screen's pixels as
// fit, scaled by the browser without smoothing, or, where not even one fits (a phone), shrunk
// to the room with smoothing, 4:3 kept.
function fitScreen() {
  const dpr = window.devicePixelRatio || 1;
  const full = document.fullscreenElement === screen;
  let roomW, roomH;
  if (full) {
    roomW = window.innerWidth;
    roomH = window.innerHeight;
  } else {
    const stage = $('stage').clientWidth;
    const legend = $('legend').offsetWidth + 16;
    roomW = stage - legend >= 720 / dpr ? stage - legend : stage;
    roomW -= 8; // the focus ring
    roomH = Math.max(240, window.innerHeight - 150);
  }
  const steps = Math.floor(Math.min((roomW * dpr) / 720, (roomH * dpr) / 540));
  let w, h;
  if (steps >= 1) {
    w = (720 * steps) / dpr;
    h = (540 * steps) / dpr;
  } else {
    w = Math.min(roomW, (roomH * 4) / 3);
    h = (w * 3) / 4;
  }
  canvas.classList.toggle('pixelated', steps >= 1);
  canvas.style.width = `${w}px`;
  canvas.style.height = `${h}px`;
}
window.addEventListener('resize', fitScreen);
document.addEventListener('fullscreenchange', fitScreen);
fitScreen();
fullscreenButton.addEventListener('click', () => {
  if (!screen.requestFullscreen) return say('This browser cannot show the screen full screen.');
  screen.requestFullscreen().then(() => screen.focus(), (error) => say(`No full screen: ${error.message}`));
});
screen.addEventListener('focus', () => {
  hint.textContent = 'The demo has the keyboard: Tab moves on; the browser keeps Ctrl, Cmd, F5, F11 and F12.';
});
screen.addEventListener('blur', () => {
  hint.textContent = 'Click the screen or Tab to it: keys go to the demo while it has the yellow ring.';
});

// --- keys --------------------------------------------------------------------------------
const kNamed = new Set(['Enter', 'Escape', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home',
  'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'F1', 'F2', 'F3', 'F4', 'F6', 'F7', 'F8', 'F9', 'F10']);
// A keyboard event as vornaby_key names keys, or null for one that stays with the browser:
// Tab, F5, F11, F12 and every combination with Ctrl or Meta (Cmd) are the browser's, and of
// Alt's only Alt-X (the demo's one) goes to the demo. AltGr, which some systems report as
// Ctrl and Alt, types its character.
function demoKey(e) {
  if (e.metaKey) return null;
  const altGr = e.ctrlKey && e.altKey && e.key.length === 1;
  if (e.ctrlKey && !altGr) return null;
  if (e.altKey && !altGr) return e.code === 'KeyX' ? { name: 'x', modifiers: kAlt | (e.shiftKey ? kShift : 0) } : null;
  if (e.key.length === 1 || e.key === 'Spacebar') return { name: e.key === 'Spacebar' ? ' ' : e.key, modifiers: 0 };
  if (kNamed.has(e.key)) return { name: e.key, modifiers: e.shiftKey ? kShift : 0 };
  return null;
}

screen.addEventListener('keydown', (e) => {
  if (!overlay.hidden) {
    if ((e.key === 'Enter' || e.key === ' ') && !e.repeat && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      startDemo();
    }
    return;
  }
  const k = probe.running ? demoKey(e) : null;
  if (!k) return;
  e.preventDefault();
  demoWorker.postMessage({ type: 'key', ...k });
});
screen.addEventListener('click', () => {
  if (!overlay.hidden) startDemo();
  else screen.focus();
});
// The on-screen keys, for touch: they go to the demo wherever the focus is.
$('keypad').addEventListener('click', (e) => {
  const button = e.target.closest('button');
  if (!button || !probe.running) return;
  demoWorker.postMessage({ type: 'key', name: button.dataset.key, modifiers: button.dataset.alt ? kAlt : 0 });
});

// --- the module and the workers -------------------------------------------------------------
// vornaby.wasm, compiled once as it arrives, its progress shown.
async function loadModule() {
  const url = new URL('vornaby.wasm', import.meta.url);
  const response = await fetch(url);
  if (!response.ok) throw new Error(`vornaby.wasm: HTTP ${response.status} ${response.statusText}`.trim());
  const total = Number(response.headers.get('content-length')) || 0;
  let loaded = 0;
  const counting = new TransformStream({
    transform(chunk, controller) {
      loaded += chunk.length;
      if (total) progress.value = Math.min(1, loaded / total);
      overlayNote.textContent = `${Math.round(loaded / 1024)} kB${total ? ` of ${Math.round(total / 1024)} kB` : ''}`;
      controller.enqueue(chunk);
    },
  });
  return WebAssembly.compileStreaming(
    new Response(response.body.pipeThrough(counting), { headers: { 'Content-Type': 'application/wasm' } }));
}

function worker(name, onmessage) {
  const w = new Worker(new URL(name, import.meta.url), { type: 'module' });
  w.onmessage = (e) => onmessage(e.data);
  w.onerror = (e) => {
    e.preventDefault?.();
    fail(`The demo stopped: ${name} failed${e.message ? ` (${e.message})` : ''}.`);
  };
  return w;
}
function fail(text) {
  probe.running = false;
  probe.failure = text;
  progress.hidden = true;
  showOverlay(text);
  say(text);
}

const demoWorker = worker('demo-worker.mjs', (m) => demoMessage(m));
const catalogueWorker = worker('catalogue-worker.mjs', (m) => catalogueMessage(m));
const frames = new Map(); // the tests' frame requests by id
probe.frame = () => new Promise((resolve) => {
  const id = Math.random();
  frames.set(id, resolve);
  demoWorker.postMessage({ type: 'frame', id });
});

// --- the demo ----------------------------------------------------------------------------
let loaded = false;
let startWanted = false;
let runStarted = 0;

function optionError(code, cpu, speaker) {
  if (code === -1) return `No CPU preset is named "${cpu}"`;
  if (code === -2) return `No speaker model is named "${speaker}" (cone, piezo or ideal)`;
  return null;
}

function startDemo() {
  if (probe.failure) return;
  sound.open(); // within the gesture
  if (!loaded) {
    startWanted = true;
    overlayText.textContent = 'Starting as soon as the demo has loaded…';
    return;
  }
  overlay.hidden = true;
  screen.focus();
  runStarted = performance.now();
  probe.running = true;
  probe.runs++;
  probe.lastStatus = null;
  sound.said();
  demoWorker.postMessage({ type: 'start', cpu: option('cpu'), speaker: option('speaker') });
}

function demoMessage(m) {
  if (m.type === 'frame-shown') {
    if (probe.firstFrameMs === null) probe.firstFrameMs = performance.now();
    probe.lastFrameMs = performance.now();
  } else if (m.type === 'ended') {
    probe.running = false;
    probe.lastStatus = m.status;
    const error = optionError(m.status, option('cpu'), option('speaker'));
    say(error ? `${error}.` : '');
    showOverlay(error ?? 'Click, tap or press Enter to start again', error ? '' : `The demo ended (exit status ${m.status}).`);
  } else if (m.type === 'frame') {
    frames.get(m.id)?.(m);
    frames.delete(m.id);
  } else if (m.type === 'quiet') {
    sound.quiet = true;
    sound.sleep();
  } else if (m.type === 'sound') {
    sound.wake();
  } else if (m.type === 'error') {
    fail(`The demo stopped: ${m.message}.`);
  }
}

// A hidden tab pauses the demo and its sound.
document.addEventListener('visibilitychange', () => {
  demoWorker.postMessage({ type: document.hidden ? 'pause' : 'resume' });
  sound.setHidden(document.hidden);
});

// --- pickers and volume --------------------------------------------------------------------
function fillPickers(cpus) {
  for (const name of cpus) cpuSelect.append(new Option(name + (name === cpus[0] ? ' (default)' : ''), name));
  // A name the page does not know is kept, so that its error shows.
  for (const [select, name] of [[cpuSelect, 'cpu'], [speakerSelect, 'speaker']]) {
    const value = option(name);
    if (value && ![...select.options].some((o) => o.value === value)) select.append(new Option(`${value} (unknown)`, value));
    if (value) select.value = value;
  }
  volumeInput.value = option('volume', '0');
  muteInput.checked = params().has('mute');
  volumeValue.textContent = `${volumeInput.value} dB`;
}
for (const [select, name, fallback] of [[cpuSelect, 'cpu', () => cpuSelect.options[0]?.value], [speakerSelect, 'speaker', () => 'cone']]) {
  select.addEventListener('change', () => {
    setOption(name, select.value === fallback() ? '' : select.value);
    updateShare();
    updateEffectLink();
    // The demo starts again on the new machine.
    if (probe.running) startDemo();
  });
}
volumeInput.addEventListener('input', () => {
  setOption('volume', volumeInput.value === '0' ? '' : volumeInput.value);
  volumeValue.textContent = `${volumeInput.value} dB`;
  sound.applyVolume();
  updateEffectLink();
});
muteInput.addEventListener('change', () => {
  const p = params();
  if (muteInput.checked) p.set('mute', '');
  else p.delete('mute');
  history.replaceState(null, '', `#${p.toString().replace(/=(?=&|$)/g, '')}`);
  sound.applyVolume();
});

// --- renders, in the catalogue's worker ---------------------------------------------------
const renders = new Map();
let renderId = 0;
// Sends `message` (a render or a check) to the catalogue's worker, on the preset and the
// speaker of the address, its picture asked for; resolves to the worker's answer, or to
// {code: null, failure} where the worker failed.
function ask(message) {
  const id = ++renderId;
  return new Promise((resolve) => {
    renders.set(id, resolve);
    catalogueWorker.postMessage({
      ...message, id, cpu: option('cpu'), speaker: option('speaker'),
      picture: { width: spectrogram.width, height: spectrogram.height },
    });
  });
}

function catalogueMessage(m) {
  if (m.type === 'catalogue') {
    fillCatalogue(m.catalogue);
  } else if (m.type === 'rendered' || m.type === 'checked') {
    renders.get(m.id)?.(m);
    renders.delete(m.id);
  } else if (m.type === 'error') {
    renders.get(m.id)?.({ code: null, failure: `The render failed: ${m.message}.` });
    renders.delete(m.id);
  }
}

// A render's spectrogram under the catalogue and the editor, `what` named in its caption.
function drawPicture(r, what) {
  const context = spectrogram.getContext('2d');
  context.putImageData(new ImageData(r.picture, spectrogram.width, spectrogram.height), 0, 0);
  const caption = `${what}: ${(r.code / kRate).toFixed(2)} s across, 0 to 20 kHz up, -100 to 0 dBFS from black to white`;
  pictureCaption.textContent = caption;
  spectrogram.setAttribute('aria-label', `Spectrogram of ${caption}`);
  picture.hidden = false;
  probe.lastRenderMs = r.ms;
}

// A render's file saved under `name`.
function save(bytes, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
const kFileTypes = { wav: 'audio/wav', flac: 'audio/flac' };

// --- the catalogue -------------------------------------------------------------------------
function fillCatalogue(catalogue) {
  fillPickers(catalogue.cpus);
  catalogue.pulldowns.forEach((p, pi) => {
    const group = document.createElement('optgroup');
    group.label = p.title.trim();
    p.items.forEach((item, ii) => {
      const o = new Option(item.label.trim() + (item.routine ? '' : ' (plays nothing)'), `${pi}:${ii}`);
      o.dataset.routine = item.routine ?? '';
      group.append(o);
    });
    itemSelect.append(group);
  });
  probe.catalogueItems = catalogue.pulldowns.reduce((n, p) => n + p.items.length, 0);
  itemSelect.disabled = false;
  effectPlay.disabled = effectDownload.disabled = effectFlac.disabled = false;
  openShared();
  updateButtons();
  catalogueReady();
}

function chosen() {
  const o = itemSelect.selectedOptions[0];
  const [pulldown, item] = o.value.split(':').map(Number);
  return { pulldown, item, routine: o.dataset.routine, label: o.textContent };
}
function updateButtons() {
  const { routine } = chosen();
  playButton.disabled = downloadButton.disabled = flacButton.disabled = !routine;
  updateShare();
}
function updateShare() {
  const { routine, label } = chosen();
  const p = new URLSearchParams();
  if (routine) p.set('play', routine.replace(/^fx_/, ''));
  for (const name of ['cpu', 'speaker']) if (option(name)) p.set(name, option(name));
  shareLink.href = `#${p.toString()}`;
  shareLink.textContent = routine ? `Link to ${label}` : 'Link to this effect';
  shareLink.hidden = !routine;
}
// #play=NAME: the catalogue on that effect (its routine's name, with or without fx_, or its
// label; case and outer blanks ignored), its picture drawn.
function openShared() {
  const name = option('play').trim().toLowerCase();
  if (!name) return;
  const o = [...itemSelect.options].find((x) => x.dataset.routine &&
    [x.dataset.routine, x.dataset.routine.replace(/^fx_/, ''), x.textContent.trim().toLowerCase()].includes(name));
  if (!o) {
    catalogueStatus.textContent = `No effect is named "${option('play')}".`;
    return;
  }
  itemSelect.value = o.value;
  updateButtons();
  catalogueStatus.textContent = `${o.textContent}: press Play to hear it.`;
  showRender(null);
  document.getElementById('catalogue').scrollIntoView();
}
window.addEventListener('hashchange', () => {
  if (option('play')) openShared();
});

// Renders the chosen item and draws its picture; null, said on the page, when it cannot be.
async function showRender(file) {
  const { pulldown, item, routine } = chosen();
  const r = await ask({ type: 'render', pulldown, item, file });
  if (r.code === null || r.code < 0) {
    catalogueStatus.textContent = r.failure
      ?? `${optionError(r.code, option('cpu'), option('speaker')) ?? 'This item plays nothing'}.`;
    picture.hidden = true;
    return null;
  }
  drawPicture(r, routine);
  return { ...r, routine };
}

itemSelect.addEventListener('change', () => {
  picture.hidden = true; // it shows the last render
  catalogueStatus.textContent = '';
  updateButtons();
});
playButton.addEventListener('click', async () => {
  const open = sound.open(); // within the gesture
  const r = await showRender(null);
  if (!r) return;
  if (!(await open)) {
    catalogueStatus.textContent = `${r.routine}: ${(r.code / kRate).toFixed(2)} s; sound is off: ${sound.failure}.`;
    return;
  }
  sound.playClip(r.samples);
  catalogueStatus.textContent = `${r.routine}: ${(r.code / kRate).toFixed(2)} s`;
});
for (const [button, kind] of [[downloadButton, 'wav'], [flacButton, 'flac']]) {
  button.addEventListener('click', async () => {
    const r = await showRender(kind);
    if (!r) return;
    save(r.file, `${r.routine}.${kind}`, kFileTypes[kind]);
    catalogueStatus.textContent = `${r.routine}.${kind}: ${r.file.length} bytes`;
  });
}

// --- the editor ----------------------------------------------------------------------------
const editor = new Editor({
  source: $('source'), gutter: $('gutter'), band: $('fault-band'), examples: $('example'), status: editorStatus,
  check: async (source) => (await ask({ type: 'check-vfx', source })).fault ?? null,
  changed: () => updateEffectLink(),
});
probe.editor = editor;

// Renders the editor's file and draws its picture; null, said on the page (a fault at its
// line), when it cannot be.
async function renderEffect(file) {
  const name = `${editor.name}.vfx`;
  editorStatus.textContent = `Rendering ${name}…`;
  const r = await ask({ type: 'render-vfx', source: editor.text, file });
  if (r.code === null || r.code < 0) {
    if (r.code === -5) editor.showFault(r.fault);
    else editorStatus.textContent = r.failure ?? `${optionError(r.code, option('cpu'), option('speaker'))}.`;
    picture.hidden = true;
    return null;
  }
  editor.clearFault();
  drawPicture(r, name);
  return { ...r, name };
}
effectPlay.addEventListener('click', async () => {
  const open = sound.open(); // within the gesture
  const r = await renderEffect(null);
  if (!r) return;
  const length = `${r.name}: ${(r.code / kRate).toFixed(2)} s`;
  if (!(await open)) {
    editorStatus.textContent = `${length}; sound is off: ${sound.failure}.`;
    return;
  }
  sound.playClip(r.samples);
  editorStatus.textContent = length;
});
for (const [button, kind] of [[effectDownload, 'wav'], [effectFlac, 'flac']]) {
  button.addEventListener('click', async () => {
    const r = await renderEffect(kind);
    if (!r) return;
    save(r.file, `${editor.name}.${kind}`, kFileTypes[kind]);
    editorStatus.textContent = `${editor.name}.${kind}: ${r.file.length} bytes`;
  });
}

// The share link: the file in the address with the preset, speaker and volume, or, past the
// length an address may have, no link and the reason.
let linkVersion = 0;
async function updateEffectLink() {
  const version = ++linkVersion;
  const [name, value] = await effectParameter(editor.text);
  if (version !== linkVersion) return; // the text changed meanwhile
  const p = new URLSearchParams([[name, value]]);
  for (const o of ['cpu', 'speaker', 'volume']) if (option(o)) p.set(o, option(o));
  const address = new URL(`#${p}`, location.href).href;
  const fits = address.length <= kMaxAddressLength;
  effectShare.hidden = !fits;
  effectShare.href = fits ? address : '#';
  $('vfx-share-note').textContent = fits ? ''
    : `No link: this file's address would be ${address.length} characters, past the ${kMaxAddressLength} every browser takes.`;
}

// #vfx=TEXT or #vfxz=TEXT: the editor opens on that file.
async function openSharedEffect() {
  let text;
  try {
    text = await effectFrom(params());
  } catch (error) {
    editorStatus.textContent = `The link's effect file cannot be read: ${error.message}.`;
    return false;
  }
  if (text === null) return false;
  editor.set(text, 'effect');
  editorStatus.textContent = 'The effect file of the link is in the editor: press Play to hear it.';
  $('editor').scrollIntoView();
  return true;
}
window.addEventListener('hashchange', () => {
  if (params().has('vfx') || params().has('vfxz')) openSharedEffect();
});
openSharedEffect().then((opened) => editor.offerExamples(!opened)).catch((error) => {
  editorStatus.textContent = `The examples could not be loaded: ${error.message}.`;
});

// --- start -------------------------------------------------------------------------------
let catalogueDone = false;
function catalogueReady() {
  catalogueDone = true;
  if (loaded) probe.ready = performance.now();
}

const missing = missingFeature();
if (location.protocol === 'file:') {
  // index.html has said so.
} else if (missing) {
  fail(`This browser has no ${missing}, which the demo needs.`);
} else {
  overlay.addEventListener('click', (e) => {
    e.stopPropagation();
    startDemo();
  });
  loadModule().then((wasm) => {
    const offscreen = canvas.transferControlToOffscreen();
    demoWorker.postMessage({ type: 'init', wasm, canvas: offscreen }, [offscreen]);
    catalogueWorker.postMessage({ type: 'init' });
    loaded = true;
    progress.hidden = true;
    if (catalogueDone) probe.ready = performance.now();
    if (startWanted) startDemo();
    else showOverlay('Click, tap or press Enter to start', 'with sound');
  }, (error) => fail(`The demo could not be loaded: ${error.message}.`));
  navigator.serviceWorker?.register('service-worker.js').catch(() => {});
}
