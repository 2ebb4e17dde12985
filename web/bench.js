'use strict';
// Times the page's conversion of 64 MiB against a JavaScript loop over a 256-entry table,
// in the same page and run, the two taking turns (and turns at going first).

const kBenchBytes = 64 << 20;

function randomBytes(size) {
  const bytes = new Uint8Array(size);
  for (let at = 0; at < size; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
  return bytes;
}

function tableLoop(table, bytes) {
  for (let i = 0; i < bytes.length; i++) bytes[i] = table[bytes[i]];
}

function seconds(run) {
  const start = performance.now();
  run();
  return (performance.now() - start) / 1000;
}

// Per round: seconds for the whole conversion (copies in and out of the module included),
// for the WebAssembly kernel alone on data already in the module, and for the table loop.
function runBenchmark(rounds, engine) {
  const bytes = randomBytes(kBenchBytes);
  const expected = bytes.slice();
  const table = engine.table();
  tableLoop(table, expected);
  engine.convertBytes(bytes);
  if (!bytes.every((value, i) => value === expected[i])) throw new Error('the two conversions differ');

  const kernel = () => {
    for (let at = 0; at < kBenchBytes; at += kPieceBytes) engine.module._WebEnDecode(engine.piece, kPieceBytes);
  };
  const runs = {
    wasm: () => engine.convertBytes(bytes),
    kernel,
    table: () => tableLoop(table, bytes),
  };
  const order = Object.keys(runs);
  const results = {bytes: kBenchBytes, wasm: [], kernel: [], table: []};
  for (let round = 0; round < rounds; round++) {
    const turn = round % 2 ? [...order].reverse() : order;
    for (const name of turn) results[name].push(seconds(runs[name]));
  }
  return results;
}

loadEngine().then((engine) => {
  window.runBenchmark = (rounds = 15) => runBenchmark(rounds, engine);
  document.body.dataset.ready = 'true';
}, (error) => {
  document.getElementById('out').textContent = `The converter could not start: ${error}`;
});
