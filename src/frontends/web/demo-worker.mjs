// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's worker: runs the module's demo off the page's main thread, draws its screen on
// the OffscreenCanvas the page handed over, sends its samples straight to the audio worklet
// through a MessagePort, and takes the keys the page forwards.
//
// Messages from the page: {type: 'init', wasm, canvas}, {type: 'start', cpu, speaker}, {type:
// 'key', name, modifiers}, {type: 'audio', port, gapSamples} (the worklet's end, null to be paced by the clock; the
// output's buffer, a first guess at the time between its reports),
// {type: 'woken'} (the output
// slept and is woken), {type: 'pause'}, {type: 'resume'}, {type: 'frame', id}. To the page: {type: 'started'}, {type: 'quiet'}
// (nothing to play for a while: the output may sleep), {type: 'sound'} (wake it),
// {type: 'frame-shown'} (the first of a run), {type: 'ended', status}, {type: 'frame', id,
// rgba, width, height, shows, nowMs} (the canvas's pixels, the pictures shown, the demo's clock), {type: 'error', message}.
import { instance } from './module.mjs';

const kRate = 48000;
const kQuantum = 128; // the worklet's render quantum
const kMaxLeadSamples = 4800; // 100 ms
// Silence for this long, nothing queued, and the page may let the audio output sleep.
const kQuietMs = 1500;

let wasm = null;
let canvas = null;
let context2d = null;
let run = null; // the running demo
let shows = 0; // pictures shown, for the tests

// Where the samples go and how many have been played: the worklet through `port`, or, with
// no sound, the clock, which takes them at 48 kHz while it has any.
const output = {
  port: null,
  base: 0, // samples counted as played when the worklet took over
  taken: 0, // what the worklet reports it took of what it was sent since
  sent: 0, // samples handed on in this run
  pending: [], // made since the last wait, sent in one message at the next
  clockPlayed: 0,
  clockAt: 0,
  // The longest time between the worklet's reports while it had samples, in samples,
  // forgotten slowly (in about 30 s): the lead covers it.
  gap: 2 * kQuantum,
  lastReport: 0,
  hadQueue: false,
  wake: null,
  quietSince: null,
  asleep: false, // the page was told the output may sleep

};

// The demo's own clock: performance.now() less the time it was paused.
const pause = { paused: false, since: 0, total: 0, resume: null };
const demoNow = () => (pause.paused ? pause.since : performance.now()) - pause.total;

function flush() {
  if (!output.pending.length) return;
  const length = output.pending.reduce((n, c) => n + c.length, 0);
  const samples = new Float32Array(length);
  let at = 0;
  for (const c of output.pending) {
    samples.set(c, at);
    at += c.length;
  }
  output.pending = [];
  if (output.port) output.port.postMessage({ type: 'stream', samples, run: run.id }, [samples.buffer]);
}

// Called at each wait: tells the page when the output has had nothing to play for kQuietMs.
function noteQuiet() {
  if (!output.port || output.asleep || output.pending.length || played() < output.sent) {
    output.quietSince = null;
    return;
  }
  output.quietSince ??= performance.now();
  if (performance.now() - output.quietSince >= kQuietMs) {
    output.asleep = true;
    postMessage({ type: 'quiet' });
  }
}

function played() {
  if (output.port) return output.base + output.taken;
  const now = demoNow();
  output.clockPlayed = Math.min(output.sent, output.clockPlayed + ((now - output.clockAt) * kRate) / 1000);
  output.clockAt = now;
  return Math.floor(output.clockPlayed);
}

function receiveReport(m) {
  if (m.type !== 'played' || !run || m.run !== run.id) return;
  const now = performance.now();
  // Gaps while the worklet had samples, and those of its first reports after a reset, which
  // it sends while it has none too.
  if ((output.hadQueue || m.warm) && output.lastReport) {
    const gap = ((now - output.lastReport) * kRate) / 1000;
    output.gap = Math.min(kMaxLeadSamples / 2, Math.max(gap, output.gap * 0.9999, kQuantum));
  }
  output.lastReport = now;
  output.taken = m.played;
  output.hadQueue = output.base + output.taken < output.sent;
  output.wake?.();
}

function useAudio(port) {
  output.port?.close();
  output.port = port;
  // What was made before counts as played: the worklet starts from what comes next.
  output.base = output.sent;
  output.taken = 0;
  output.pending = [];
  output.lastReport = 0;
  if (port) {
    port.onmessage = (e) => receiveReport(e.data);
    if (run) port.postMessage({ type: 'reset', run: run.id });
  } else {
    output.clockPlayed = output.sent;
    output.clockAt = demoNow();
  }
}

// Puts `rows` rows of the picture, from `firstRow` on (`rgb` holds just those), on the canvas,
// through an image of just those rows: putting part of a larger one costs as much as all of it.
const bands = new Map(); // images by height
function draw(rgb, width, height, firstRow, rows) {
  if (!context2d) return;
  let band = bands.get(rows);
  if (band?.width !== width) {
    band = new ImageData(width, rows);
    band.data.fill(255);
    bands.set(rows, band);
  }
  const rgba = band.data;
  for (let s = 0, d = 0; s < rgb.length; s += 3, d += 4) {
    rgba[d] = rgb[s];
    rgba[d + 1] = rgb[s + 1];
    rgba[d + 2] = rgb[s + 2];
  }
  context2d.putImageData(band, 0, firstRow);
}

async function start(cpu, speaker) {
  // A run still going (a restart) is left where it waits: its promises never resolve.
  if (run) run.abandoned = true;
  const id = (run?.id ?? 0) + 1;
  const me = { id, abandoned: false, shown: false, mod: null, keyName: 0 };
  run = me;
  output.sent = 0;
  output.pending = [];
  useAudio(output.port);
  const page = {
    writeSamples(samples) {
      if (me.abandoned) return;
      if (output.asleep) {
        output.asleep = false;
        postMessage({ type: 'sound' }); // wake the output
      }
      output.sent += samples.length;
      if (output.port) output.pending.push(samples.slice());
    },
    samplesPlayed: () => played(),
    // The worklet renders a few quanta at a time, one burst in each of the output's callbacks,
    // and the worker refills at the first report of a burst: the queue holds the rest of that
    // burst and the whole of the next, so twice the time between bursts, and a quantum.
    leadSamples: () => 2 * Math.ceil(output.gap) + kQuantum,
    nowMs: () => demoNow(),
    show(rgb, width, height, firstRow, rows) {
      if (me.abandoned) return;
      shows++;
      draw(rgb, width, height, firstRow, rows);
      if (!me.shown) {
        me.shown = true;
        postMessage({ type: 'frame-shown' });
      }
    },
    wait(ms) {
      if (!me.abandoned) {
        flush();
        noteQuiet();
      }
      return new Promise((resolve) => {
        if (me.abandoned) return; // never resumes
        let timer = 0;
        const done = () => {
          clearTimeout(timer);
          if (output.wake === done) output.wake = null;
          if (me.wake === done) me.wake = null;
          if (me.abandoned) return;
          if (pause.paused) pause.resume = done;
          else resolve();
        };
        if (pause.paused) pause.resume = done;
        else timer = setTimeout(done, Math.ceil(Math.max(0, ms))); // never early
        output.wake = me.wake = done;
      });
    },
  };
  const mod = await instance(wasm, page);
  me.mod = mod;
  me.keyName = mod._malloc(32);
  postMessage({ type: 'started' });
  const status = await mod.ccall('vornaby_run_demo', 'number', ['string', 'string'], [cpu, speaker], { async: true });
  if (me.abandoned) return;
  flush();
  postMessage({ type: 'ended', status });
  run = null;
}

function key(name, modifiers) {
  if (!run?.mod) return;
  run.mod.stringToUTF8(name, run.keyName, 32);
  if (run.mod._vornaby_key(run.keyName, modifiers) !== 0) run.wake?.();
}

onmessage = (e) => {
  const m = e.data;
  try {
    if (m.type === 'init') {
      wasm = m.wasm;
      canvas = m.canvas;
      context2d = canvas.getContext('2d', { alpha: false });
    } else if (m.type === 'start') {
      start(m.cpu, m.speaker).catch((error) => postMessage({ type: 'error', message: error.message }));
    } else if (m.type === 'key') {
      key(m.name, m.modifiers);
    } else if (m.type === 'audio') {
      if (m.gapSamples) output.gap = Math.min(kMaxLeadSamples / 2, Math.max(output.gap, m.gapSamples));
      useAudio(m.port);
    } else if (m.type === 'woken') {
      output.asleep = false;
      output.quietSince = null;
    } else if (m.type === 'pause' && !pause.paused) {
      pause.paused = true;
      pause.since = performance.now();
    } else if (m.type === 'resume' && pause.paused) {
      pause.total += performance.now() - pause.since;
      pause.paused = false;
      const resume = pause.resume;
      pause.resume = null;
      resume?.();
    } else if (m.type === 'frame') {
      const rgba = context2d.getImageData(0, 0, canvas.width, canvas.height).data;
      const frame = { type: 'frame', id: m.id, rgba, width: canvas.width, height: canvas.height, shows, nowMs: demoNow() };
      postMessage(frame, [rgba.buffer]);
    }
  } catch (error) {
    postMessage({ type: 'error', message: error.message });
  }
};
