// SPDX-License-Identifier: GPL-3.0-or-later
// The audio worklet: plays the emulated speaker's 48 kHz samples. Two sources are summed:
// the stream of a running demo (a ring of chunks; a dry ring plays silence and the played
// count stands still, which holds the demo back) and one clip from the catalogue. At an
// output rate other than 48 kHz their sum goes through a windowed-sinc resampler.

const kInputRate = 48000;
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
    this.markPending = false;
    this.reported = 0;
    this.run = 0; // the demo run the stream belongs to
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(m) {
    if (m.type === 'stream') {
      this.stream.push(m.samples);
      this.received += m.samples.length;
      for (let i = 0; i < m.samples.length; i++) {
        const s = Math.abs(m.samples[i]);
        if (s !== 0) this.receivedNonZero++;
        if (s * 32767 >= 0.5) this.receivedAudible++;
      }
    } else if (m.type === 'clip') {
      this.clip.clear();
      this.clip.push(m.samples);
      this.clipReceived = m.samples.length;
    } else if (m.type === 'reset') {
      this.stream.clear();
      this.stream.taken = 0;
      this.reported = 0;
      this.run = m.run;
    } else if (m.type === 'mark') {
      this.markPending = true; // report the next non-zero sample sent out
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
    const source = () => this.stream.take() + this.clip.take();
    for (let i = 0; i < out.length; i++) {
      const s = this.resampler ? this.resampler.next(source) : source();
      out[i] = s;
      if (this.markPending && s !== 0) {
        this.markPending = false;
        this.port.postMessage({ type: 'sound', contextTime: currentTime + i / sampleRate });
      }
    }
    for (let c = 1; c < outputs[0].length; c++) outputs[0][c].set(out);
    if (this.stream.taken !== this.reported) {
      this.reported = this.stream.taken;
      this.port.postMessage({ type: 'played', played: this.reported, run: this.run });
    }
    return true;
  }
}

registerProcessor('vornaby-speaker', SpeakerProcessor);
