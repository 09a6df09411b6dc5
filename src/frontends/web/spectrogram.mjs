// SPDX-License-Identifier: GPL-3.0-or-later
// A spectrogram of a rendered effect for the catalogue, made in its worker: time across the canvas (each column
// the spectrum of a 1024-sample Hann window centred on its moment), 0 Hz at the bottom to
// kTopHz at the top, brighter for louder from -100 dBFS (black) to 0 dBFS (white).
export const kTopHz = 20000;
const kSize = 1024;
const kRate = 48000;

// In-place radix-2 FFT of re + i im (length a power of two).
function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i++) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const angle = (-2 * Math.PI) / len;
    for (let start = 0; start < n; start += len)
      for (let k = 0; k < len / 2; k++) {
        const wr = Math.cos(angle * k), wi = Math.sin(angle * k);
        const a = start + k, b = a + len / 2;
        const tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
  }
}

// The colour of a level: black to dark red to yellow to white, brightness rising with it.
function colour(db) {
  const v = Math.min(1, Math.max(0, (db + 100) / 100));
  return [Math.min(255, v * 3 * 255), Math.min(255, Math.max(0, v * 3 - 1) * 255), Math.max(0, v * 3 - 2) * 255];
}

// The picture as RGBA bytes, `width` x `height`, row 0 at the top.
export function spectrogram(samples, width, height) {
  const image = { data: new Uint8ClampedArray(width * height * 4) };
  const hann = Float64Array.from({ length: kSize }, (_, i) => 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / kSize));
  const re = new Float64Array(kSize);
  const im = new Float64Array(kSize);
  // A full-scale sine peaks at kSize / 4 through the Hann window.
  const fullScale = kSize / 4;
  for (let x = 0; x < width; x++) {
    const centre = Math.floor(((x + 0.5) * samples.length) / width);
    for (let i = 0; i < kSize; i++) {
      const at = centre - kSize / 2 + i;
      re[i] = at >= 0 && at < samples.length ? samples[at] * hann[i] : 0;
      im[i] = 0;
    }
    fft(re, im);
    for (let y = 0; y < height; y++) {
      // Each row shows the strongest bin of its band.
      const low = Math.floor((((height - 1 - y) * kTopHz) / height / kRate) * kSize);
      const high = Math.max(low + 1, Math.floor((((height - y) * kTopHz) / height / kRate) * kSize));
      let peak = 0;
      for (let k = low; k < high; k++) peak = Math.max(peak, Math.hypot(re[k], im[k]));
      const [r, g, b] = colour(20 * Math.log10(peak / fullScale + 1e-12));
      const p = (y * width + x) * 4;
      image.data[p] = r;
      image.data[p + 1] = g;
      image.data[p + 2] = b;
      image.data[p + 3] = 255;
    }
  }
  return image.data;
}
