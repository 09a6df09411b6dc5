// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's worker: renders items and the editor's effect files offline in the render
// module (vornaby-render.wasm, built without ASYNCIFY, which only the demo needs), as a fresh
// demo run meets them, and makes their files and spectrograms, off the page's main thread.
//
// Messages from the page: {type: 'init'} once the demo's module is in; {type: 'render', id,
// pulldown, item, cpu, speaker, file: 'wav' | 'flac' | null, picture: {width, height}};
// {type: 'render-vfx', id, source, cpu, speaker, file, picture} (an effect file's text);
// {type: 'check-vfx', id, source}. To the page: {type: 'catalogue', catalogue} once ready; {type: 'rendered', id, code
// (the sample count, or the module's negative code), fault (an effect file's, "LINE:COLUMN:
// message"), samples, file, picture, ms}; {type: 'checked', id, fault}; {type: 'error', id,
// message}.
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

// `call` with the UTF-8 bytes of `text` in the module's memory, and their count.
function withText(text, call) {
  const bytes = new TextEncoder().encode(text);
  const at = mod._vornaby_text_buffer(bytes.length);
  mod.HEAPU8.set(bytes, at);
  return call(at, bytes.length);
}

// The last render's samples, and its file and picture if asked for.
function rendered(m, code, startMs) {
  if (code < 0) return { type: 'rendered', id: m.id, code, fault: code === -5 ? mod.UTF8ToString(mod._vornaby_fault()) : null };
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

function render(m) {
  const startMs = performance.now();
  const cpu = string(cpuName, m.cpu), speaker = string(speakerName, m.speaker);
  const code = m.type === 'render'
    ? mod._vornaby_render(m.pulldown, m.item, cpu, speaker)
    : withText(m.source, (at, size) => mod._vornaby_render_vfx(at, size, cpu, speaker));
  return rendered(m, code, startMs);
}

onmessage = async (e) => {
  const m = e.data;
  try {
    if (m.type === 'init') {
      mod = await renderModule();
      cpuName = mod._malloc(64);
      speakerName = mod._malloc(64);
      postMessage({ type: 'catalogue', catalogue: JSON.parse(mod.UTF8ToString(mod._vornaby_catalogue())) });
    } else if (m.type === 'render' || m.type === 'render-vfx') {
      const r = render(m);
      const transfer = [r.samples?.buffer, r.file?.buffer, r.picture?.buffer].filter(Boolean);
      postMessage(r, transfer);
    } else if (m.type === 'check-vfx') {
      const code = withText(m.source, (at, size) => mod._vornaby_check_vfx(at, size));
      postMessage({ type: 'checked', id: m.id, fault: code < 0 ? mod.UTF8ToString(mod._vornaby_fault()) : null });
    }
  } catch (error) {
    postMessage({ type: 'error', id: m.id, message: error.message });
  }
};
