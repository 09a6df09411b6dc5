// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's worker: renders items offline in the render module (vornaby-render.wasm,
// built without ASYNCIFY, which only the demo needs), as a fresh demo run meets them, and
// makes their files and spectrograms, off the page's main thread.
//
// Messages from the page: {type: 'init'} once the demo's module is in, {type: 'render', id,
// pulldown, item, cpu, speaker, file: 'wav' | 'flac' | null, picture: {width, height}}. To the
// page: {type: 'catalogue', catalogue} once ready, {type: 'rendered', id, code (the sample
// count, or the module's negative code), samples, file, picture, ms}, {type: 'error', message}.
import createVornabyRender from './vornaby-render.js';
import { spectrogram } from './spectrogram.mjs';

let mod = null;
let cpuName = 0;
let speakerName = 0;

// Fetched only once the page has the demo's module, so that the two do not share the link.
async function renderModule() {
  const response = await fetch(new URL('vornaby-render.wasm', import.meta.url));
  if (!response.ok) throw new Error(`vornaby-render.wasm: HTTP ${response.status} ${response.statusText}`.trim());
  const wasm = await WebAssembly.compileStreaming(
    new Response(response.body, { headers: { 'Content-Type': 'application/wasm' } }));
  return createVornabyRender({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((i) => receive(i));
      return {};
    },
  });
}

function string(at, s) {
  mod.stringToUTF8(s, at, 64);
  return at;
}

function render(m) {
  const startMs = performance.now();
  const code = mod._vornaby_render(m.pulldown, m.item, string(cpuName, m.cpu), string(speakerName, m.speaker));
  if (code < 0) return { type: 'rendered', id: m.id, code };
  const at = mod._vornaby_rendered_samples() >> 2;
  const samples = mod.HEAPF32.slice(at, at + code);
  const ms = performance.now() - startMs;
  let file = null;
  if (m.file) {
    const bytes = mod._vornaby_rendered_file(m.file === 'flac' ? 1 : 0);
    file = mod.HEAPU8.slice(bytes, bytes + mod._vornaby_rendered_file_size());
  }
  const picture = m.picture ? spectrogram(samples, m.picture.width, m.picture.height) : null;
  return { type: 'rendered', id: m.id, code, samples, file, picture, ms };
}

onmessage = async (e) => {
  const m = e.data;
  try {
    if (m.type === 'init') {
      mod = await renderModule();
      cpuName = mod._malloc(64);
      speakerName = mod._malloc(64);
      postMessage({ type: 'catalogue', catalogue: JSON.parse(mod.UTF8ToString(mod._vornaby_catalogue())) });
    } else if (m.type === 'render') {
      const r = render(m);
      const transfer = [r.samples?.buffer, r.file?.buffer, r.picture?.buffer].filter(Boolean);
      postMessage(r, transfer);
    }
  } catch (error) {
    postMessage({ type: 'error', id: m.id, message: error.message });
  }
};
