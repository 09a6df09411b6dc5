// SPDX-License-Identifier: GPL-3.0-or-later
// The samples of a WAV file as the tests read them: its data chunk, and the silence inside a
// sound (the zeros between its first and last sample that are not zero, as the recorder counts
// them) that a page's dropouts would add to.

export function dataChunk(wav) {
  if (wav.toString('latin1', 0, 4) !== 'RIFF' || wav.toString('latin1', 8, 12) !== 'WAVE') throw new Error('not a WAV file');
  for (let at = 12; at + 8 <= wav.length;) {
    const size = wav.readUInt32LE(at + 4);
    if (wav.toString('latin1', at, at + 4) === 'data') return wav.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

// 16-bit samples: the zeros inside the sound, and the longest run of them.
export function zerosInside(pcm) {
  let first = -1, pending = 0, zeros = 0, run = 0, longest = 0;
  for (let i = 0; i < pcm.length / 2; i++) {
    if (pcm.readInt16LE(2 * i) !== 0) {
      if (first < 0) first = i;
      else zeros += pending;
      longest = Math.max(longest, run);
      pending = run = 0;
    } else if (first >= 0) {
      pending++;
      run++;
    }
  }
  return { zeros, longest };
}
