// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests and measurements put into every page before its own scripts: a recorder of
// the sound the page sends to the speakers, fed from its audio worklet's output; the page's
// key presses timed against it; the page's main-thread stalls; and its downloads. It relies on nothing of the
// page but the Web Audio API, so that it measures any version of the page alike.
export function instrument() {
  const m = { onsets: [], keys: [], longestTaskMs: 0, longTasks: 0 };
  window.vornabyMeasure = m;

  // Stalls of the main thread: the longest gap between the ticks of a 10 ms timer, less the
  // 10 ms, while watching; and Chromium's own long tasks where it reports them.
  let timer = null;
  m.watch = () => {
    m.longestTaskMs = 0;
    m.longTasks = 0;
    let last = performance.now();
    clearInterval(timer);
    timer = setInterval(() => {
      const now = performance.now();
      const stall = now - last - 10;
      if (stall > m.longestTaskMs) m.longestTaskMs = stall;
      if (stall > 50) m.longTasks++;
      last = now;
    }, 10);
  };
  m.unwatch = () => {
    clearInterval(timer);
    timer = null;
    return { longestTaskMs: m.longestTaskMs, longTasks: m.longTasks };
  };
  m.watch();
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) m.longestTaskMs = Math.max(m.longestTaskMs, e.duration);
    }).observe({ type: 'longtask', buffered: true });
  } catch {} // not in Firefox

  // The recorder: a worklet node after the page's own (the first worklet node it connects),
  // fed what that outputs.
  const recorder = `
    class Recorder extends AudioWorkletProcessor {
      constructor() {
        super();
        this.silent = 1e9; // samples since the last one of sound
        this.span = null;
        this.port.onmessage = (e) => {
          if (e.data === 'span') this.span = { samples: 0, sound: 0, first: -1, zerosInside: 0, pending: 0, run: 0, longest: 0, runs: [] };
          else if (e.data === 'end') { this.port.postMessage({ type: 'span', span: this.span }); this.span = null; }
        };
      }
      process(inputs) {
        const x = inputs[0][0];
        if (!x) return true;
        for (let i = 0; i < x.length; i++) {
          // Sound as a 16-bit file has it: not zero once rounded.
          const sound = Math.abs(x[i]) * 32767 >= 0.5;
          if (sound && this.silent >= 480) this.port.postMessage({ type: 'onset', time: currentTime + i / sampleRate });
          this.silent = sound ? 0 : this.silent + 1;
          const s = this.span;
          if (!s) continue;
          s.samples++;
          if (sound) {
            s.sound++;
            if (s.first < 0) s.first = s.samples;
            else s.zerosInside += s.pending;
            s.longest = Math.max(s.longest, s.run);
            // Where the long runs are, from the first sound on.
            if (s.run >= 64 && s.runs.length < 20) s.runs.push([s.samples - s.first - s.run, s.run]);
            s.pending = 0;
            s.run = 0;
          } else if (s.first >= 0) {
            s.pending++;
            s.run++;
          }
        }
        return true;
      }
    }
    registerProcessor('vornaby-measure-recorder', Recorder);`;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (destination, ...rest) {
    const result = connect.call(this, destination, ...rest);
    if (this instanceof AudioWorkletNode && !m.recorder) {
      const context = this.context;
      m.context = context;
      m.recorder = (async () => {
        await context.audioWorklet.addModule(URL.createObjectURL(new Blob([recorder], { type: 'text/javascript' })));
        const node = new AudioWorkletNode(context, 'vornaby-measure-recorder');
        connect.call(this, node);
        node.port.onmessage = (e) => {
          if (e.data.type === 'onset') m.onsets.push({ time: e.data.time, wall: performance.now() });
          else if (e.data.type === 'span') m.lastSpan?.(e.data.span);
        };
        return node;
      })();
    }
    return result;
  };
  // A span of the recorded sound: samples, those of sound, the zeros between its first and
  // last sound (holes and the sound's own quiet moments) and the longest run of them.
  m.startSpan = async () => (await m.recorder).port.postMessage('span');
  m.endSpan = async () => {
    const node = await m.recorder;
    return new Promise((resolve) => {
      m.lastSpan = resolve;
      node.port.postMessage('end');
    });
  };
  // Downloads: a link clicked with a download name is kept here, its bytes fetched, instead
  // of being saved.
  m.downloads = [];
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (!this.download) return click.call(this);
    m.downloads.push({ name: this.download, bytes: fetch(this.href).then((r) => r.arrayBuffer()) });
  };
  m.download = async (i) => {
    const d = m.downloads[i];
    const bytes = new Uint8Array(await d.bytes);
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return { name: d.name, base64: btoa(text) };
  };

  // Each key pressed, at the audio context's time; keyToSound pairs it with the first onset
  // of sound after it.
  window.addEventListener('keydown', (e) => {
    if (m.context && !e.repeat) m.keys.push({ time: m.context.currentTime, wall: performance.now() });
  }, { capture: true });
  m.keyToSoundMs = () => m.keys.map((k) => {
    const onset = m.onsets.find((o) => o.time >= k.time && o.wall >= k.wall);
    return onset === undefined ? null : (onset.time - k.time) * 1000;
  }).filter((x) => x !== null && x < 500);
  // The same by the page's clock, to the recorder's word of the onset reaching the page: with
  // the audio context's time standing still while it is suspended, this shows what waking it
  // costs.
  m.keyToSoundWallMs = () => m.keys.map((k) => {
    const onset = m.onsets.find((o) => o.time >= k.time && o.wall >= k.wall);
    return onset === undefined ? null : onset.wall - k.wall;
  }).filter((x) => x !== null && x < 1000);
}
