// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker: keeps a copy of the site, so that a page loaded once plays
// offline. Every request goes to the network first, which keeps the module and its scripts
// of one build together, and the copy answers when the network does not.
const kCache = 'vornaby-site';
const kFiles = ['./', 'index.html', 'page.mjs', 'editor.mjs', 'effect-link.mjs', 'demo-worker.mjs',
  'catalogue-worker.mjs', 'module.mjs', 'spectrogram.mjs', 'worklet.js', 'vornaby.js', 'vornaby.wasm',
  'vornaby-render.js', 'vornaby-render.wasm', 'manifest.webmanifest', 'icon.svg', 'examples/index.json'];

// The site's files and the examples its list names.
async function install() {
  const cache = await caches.open(kCache);
  await cache.addAll(kFiles);
  const examples = await (await cache.match('examples/index.json')).json();
  await cache.addAll(examples.map((name) => `examples/${encodeURIComponent(name)}`));
}
self.addEventListener('install', (e) => e.waitUntil(install().then(() => self.skipWaiting())));
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  e.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const copy = await cache.match(request, { ignoreSearch: true });
      if (copy) return copy;
      throw error;
    }
  })());
});
