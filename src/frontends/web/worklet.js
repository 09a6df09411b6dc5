// SPDX-License-Identifier: GPL-3.0-or-later
// The audio worklet: plays the emulated speaker's 48 kHz samples. Two sources are summed:
// the stream of a running demo, which comes straight from the demo's worker through a
// MessagePort of its own (a queue of chunks; a dry queue plays silence and the played count
// stands still, which holds the demo back), and one clip from the catalogue, through the
// node's port. At an output rate other than 48 kHz their sum goes through a windowed-sinc
// resampler.

const kInputRate = 48000;
const kWarmQuanta = 100; // reports sent after a reset even while dry, for the worker to time
const kHalfTaps = 16; // taps each side of the resampler's kernel

// A queue of sample chunks; take() returns the next sample, 0 when dry.
class ChunkQueue {
  constructor() {
    this.chunks = [];
    this.offset = 0;
    this.taken = 0; // real samples taken, silence not counted
  }
  push(samples) {
    if (samples.length) this.chunks.push(samples);
  }
  clear() {
    this.chunks = [];
    this.offset = 0;
  }
  take() {
    const chunk = this.chunks[0];
    if (!chunk) return 0;
    const s = chunk[this.offset++];
    if (this.offset === chunk.length) {
      this.chunks.shift();
      this.offset = 0;
    }
    this.taken++;
    return s;
  }
}

// Lanczos-windowed sinc interpolation from 48 kHz to the output rate, low-passed below the
// lower of the two Nyquist frequencies.
class Resampler {
  constructor(outputRate) {
    this.step = kInputRate / outputRate; // input samples per output sample
    this.cutoff = Math.min(1, outputRate / kInputRate) * 0.97;
    this.history = new Float32Array(2 * kHalfTaps);
    this.position = 0; // fraction of an input sample past history[kHalfTaps - 1]
  }
  kernel(x) {
    if (x === 0) return this.cutoff;
    if (Math.abs(x) >= kHalfTaps) return 0;
    const a = Math.PI * x;
    const sinc = Math.sin(this.cutoff * a) / a;
    const window = Math.sin(a / kHalfTaps) / (a / kHalfTaps);
    return sinc * window;
  }
  next(source) {
    while (this.position >= 1) {
      this.history.copyWithin(0, 1);
      this.history[this.history.length - 1] = source();
      this.position -= 1;
    }
    let sum = 0;
    for (let k = 0; k < this.history.length; k++) sum += this.history[k] * this.kernel(k - (kHalfTaps - 1) - this.position);
    this.position += this.step;
    return sum;
  }
}

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.stream = new ChunkQueue();
    this.clip = new ChunkQueue();
    this.resampler = sampleRate === kInputRate ? null : new Resampler(sampleRate);
    // What the page's tests and measurements read.
    this.received = 0;
    this.receivedNonZero = 0;
    this.receivedAudible = 0; // not zero once written as 16-bit samples
    this.clipReceived = 0;
    this.reported = 0;
    this.warm = 0; // reports still to send while dry
    this.run = 0; // the demo run the stream belongs to
    this.streamPort = null;
    this.port.onmessage = (e) => this.receive(e.data);
  }

  // The demo worker's messages: its samples and the start of a run.
  receiveStream(m) {
    if (m.type === 'stream') {
      if (m.run !== this.run) return;
      this.stream.push(m.samples);
      this.received += m.samples.length;
      for (let i = 0; i < m.samples.length; i++) {
        const s = Math.abs(m.samples[i]);
        if (s !== 0) this.receivedNonZero++;
        if (s * 32767 >= 0.5) this.receivedAudible++;
      }
    } else if (m.type === 'reset') {
      this.stream.clear();
      this.stream.taken = 0;
      this.reported = 0;
      this.run = m.run;
      this.warm = kWarmQuanta;
    }
  }

  // The page's messages: the stream's port, clips, and the counts its tests read.
  receive(m) {
    if (m.type === 'port') {
      this.streamPort?.close();
      this.streamPort = m.port;
      this.stream.clear();
      m.port.onmessage = (e) => this.receiveStream(e.data);
    } else if (m.type === 'clip') {
      this.clip.clear();
      this.clip.push(m.samples);
      this.clipReceived = m.samples.length;
    } else if (m.type === 'stats') {
      this.port.postMessage({
        type: 'stats', id: m.id, received: this.received, receivedNonZero: this.receivedNonZero,
        receivedAudible: this.receivedAudible, played: this.stream.taken, clipReceived: this.clipReceived,
        clipPlayed: this.clip.taken, sampleRate,
      });
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.stream.chunks.length && !this.clip.chunks.length && !this.resampler && !this.warm) return true; // silence
    const source = () => this.stream.take() + this.clip.take();
    for (let i = 0; i < out.length; i++) {
      const s = this.resampler ? this.resampler.next(source) : source();
      out[i] = s;
    }
    for (let c = 1; c < outputs[0].length; c++) outputs[0][c].set(out);
    if (this.streamPort && (this.stream.taken !== this.reported || this.warm > 0)) {
      if (this.warm > 0) this.warm--;
      this.streamPort.postMessage({ type: 'played', played: this.stream.taken, run: this.run, warm: this.warm > 0 });
      this.reported = this.stream.taken;
    }
    return true;
  }
}

registerProcessor('vornaby-speaker', SpeakerProcessor);
