// The program's WebAssembly, compiled while this script still loads: index.html starts
// compiling it as the page starts (window.swivletCompiled, a promise of the module, or of
// null when the browser could not). The program is made from that module; without it, it
// fetches and compiles the file itself.
if (typeof window === 'object' && window.swivletCompiled) {
  Module['instantiateWasm'] = function(imports, receive) {
    window.swivletCompiled.then(function(module) {
      if (module) return WebAssembly.instantiate(module, imports);
      return fetch('swivlet.wasm', {credentials: 'same-origin'}).then(function(response) {
        if (!response.ok) throw new Error('swivlet.wasm: ' + response.statusText);
        return response.arrayBuffer();
      }).then(function(bytes) {
        return WebAssembly.instantiate(bytes, imports);
      }).then(function(made) { return made.instance; });
    }).then(function(instance) { receive(instance); }, abort);
    return {};  // the exports come through receive
  };
}
