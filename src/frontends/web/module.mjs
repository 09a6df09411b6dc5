// SPDX-License-Identifier: GPL-3.0-or-later
// An instance of the compiled demo module for the demo's worker: the page compiles
// vornaby.wasm once and hands it over, and each run makes a fresh instance of it.
import createVornaby from './vornaby.js';

export function instance(wasm, page = null) {
  return createVornaby({
    page,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((i) => receive(i));
      return {};
    },
  });
}
