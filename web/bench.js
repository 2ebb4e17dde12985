// Times the page's conversion of 64 MiB against a JavaScript loop over a 256-entry table,
// in the same page and run, the two taking turns (and turns at going first).
'use strict'; // the bundle is a classic script: strict as modules are
import {kPieceBytes, loadEngine} from './engine.js';

const kBenchBytes = 64 << 20;

function randomBytes(size) {
  const bytes = new Uint8Array(size);
  for (let at = 0; at < size; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
  return bytes;
}

function tableLoop(table, source, target) {
  for (let i = 0; i < source.length; i++) target[i] = table[source[i]];
}

function seconds(run) {
  const start = performance.now();
  run();
  return (performance.now() - start) / 1000;
}

// Per round, seconds to convert 64 MiB: as the page converts a file's pieces (each copied
// into the module and converted there, where the page's Blob takes it from), with the
// WebAssembly kernel alone on data already in the module, and with the table loop from
// one array into another.
function benchmark(rounds, engine) {
  const bytes = randomBytes(kBenchBytes);
  const expected = new Uint8Array(kBenchBytes);
  const table = engine.table();
  tableLoop(table, bytes, expected);
  const converted = engine.convertBytes(bytes.slice());
  if (!converted.every((value, i) => value === expected[i])) throw new Error('the two conversions differ');
  const pieces = [];
  for (let at = 0; at < kBenchBytes; at += kPieceBytes) pieces.push(bytes.subarray(at, at + kPieceBytes));

  const kernel = () => {
    for (let at = 0; at < kBenchBytes; at += kPieceBytes) engine.module._WebEnDecode(engine.piece, kPieceBytes);
  };
  const runs = {
    wasm: () => pieces.forEach((piece) => engine.convertPiece(piece)),
    kernel,
    table: () => tableLoop(table, bytes, converted),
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
  window.runBenchmark = (rounds = 15) => benchmark(rounds, engine);
  document.body.dataset.ready = 'true';
}, (error) => {
  document.getElementById('out').textContent = `The converter could not start: ${error}`;
});
