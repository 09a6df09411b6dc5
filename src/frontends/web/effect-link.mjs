// SPDX-License-Identifier: GPL-3.0-or-later
// An effect file's text carried in the page's address, for the editor's share link:
// #vfxz=TEXT, the file's UTF-8 bytes compressed (raw deflate, the browser's CompressionStream)
// in base64url, or #vfx=TEXT, the bytes themselves in base64url where that is no longer.
// Reading takes either. An address is kept to kMaxAddressLength characters, the least that
// browsers, servers and the programs that pass links on are asked to take (RFC 9110): a file
// whose link would be longer gets none.
export const kMaxAddressLength = 8000;

function base64url(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function bytesOf(base64) {
  if (!/^[A-Za-z0-9_-]*$/.test(base64) || base64.length % 4 === 1) throw new Error('it is not base64url');
  const text = atob(base64.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(text, (c) => c.charCodeAt(0));
}

// `bytes` through a compression stream, read chunk by chunk (a Response would report a
// damaged stream on the console too).
async function through(bytes, transform) {
  const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
  const chunks = [];
  for (let r; !(r = await reader.read()).done;) chunks.push(r.value);
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

// The address parameter that carries `text`: [name, value].
export async function effectParameter(text) {
  const bytes = new TextEncoder().encode(text);
  const plain = base64url(bytes);
  if (typeof CompressionStream !== 'function') return ['vfx', plain];
  const packed = base64url(await through(bytes, new CompressionStream('deflate-raw')));
  return packed.length < plain.length ? ['vfxz', packed] : ['vfx', plain];
}

// The effect file `params` (the address's parameters) carry, null where they carry none;
// throws an error that says what is wrong with a damaged one.
export async function effectFrom(params) {
  const packed = params.get('vfxz'), plain = params.get('vfx');
  if (packed === null && plain === null) return null;
  let bytes = bytesOf(packed ?? plain);
  if (packed !== null) {
    if (typeof DecompressionStream !== 'function') throw new Error('this browser cannot uncompress it');
    try {
      bytes = await through(bytes, new DecompressionStream('deflate-raw'));
    } catch {
      throw new Error('it does not uncompress');
    }
  }
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    throw new Error('it is not UTF-8 text');
  }
}
