// SPDX-License-Identifier: GPL-3.0-or-later
// An instance of the compiled module for a worker: the page compiles vornaby.wasm once and
// hands it to each worker, which makes fresh instances of it.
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
