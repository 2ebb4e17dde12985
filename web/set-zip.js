// One zip of a whole set of files, each in the wanted state, made with fflate's streaming
// writer. Files are stored as they are (no compression): the texts are small, and the
// zip is made about as fast as the files can be read. Each file is read in pieces, a few
// ahead; the zip's bytes join a Blob every few pieces, so the page holds little more than
// the Blob.
import {checkKept, kPieceBytes, readBytes} from './engine.js';

const kZipFoldBytes = 16 << 20; // how much of the zip the page holds before it joins the Blob
const kNotConvertedName = 'NOT-CONVERTED.txt';
const kReadAhead = 8; // pieces being read while one is written

export class ZipCancelled extends Error {}

// What happens to a file in a zip of the wanted state: 'convert', 'keep' (already in it,
// or not text) or 'leave' (left out: its state is unknown, or it cannot be read).
export function zipAction(item, wanted) {
  if (item.state === null || item.state === 'unsure') return 'leave';
  return item.state === otherState(wanted) ? 'convert' : 'keep';
}

function otherState(state) {
  return state === 'plain' ? 'encoded' : 'plain';
}

// The text of NOT-CONVERTED.txt, one line for each file left out, and one for each file
// put under another name.
function notConvertedText(leftOut, renamed) {
  const lines = [];
  if (leftOut.length) {
    lines.push('These files are not in this zip: the page could not tell whether they are',
               'plain or encoded, or could not read them. Convert them one by one if you know.', '');
    for (const {zipPath, reason} of leftOut) lines.push(`${zipPath}: ${reason}`);
  }
  if (renamed.length) {
    if (lines.length) lines.push('');
    lines.push('These files are in this zip under another name: their names differ from another',
               "file's only in upper and lower case, which Windows does not tell apart.", '');
    for (const {from, to} of renamed) lines.push(`${from}: in this zip as ${to}`);
  }
  return lines.join('\r\n') + '\r\n';
}

// Gives each item a zip path that no other item's equals in any case ("case (2).txt" for
// the second "CaSe.txt"), so that unpacking on Windows overwrites nothing. Returns the
// items renamed, {from, to}.
function distinctNames(items) {
  const wanted = new Set(items.map((item) => item.zipPath.toLowerCase()));
  const used = new Set();
  const renamed = [];
  for (const item of items) {
    if (used.has(item.zipPath.toLowerCase())) {
      const to = freeName(item.zipPath, (name) => wanted.has(name) || used.has(name));
      renamed.push({from: item.zipPath, to});
      item.zipPath = to;
    }
    used.add(item.zipPath.toLowerCase());
  }
  return renamed;
}

// "NAME (N).EXT", the first N from 2 whose lower case isTaken does not refuse.
function freeName(path, isTaken) {
  const slash = path.lastIndexOf('/') + 1;
  const dot = path.lastIndexOf('.');
  const cut = dot > slash ? dot : path.length;
  for (let number = 2; ; number++) {
    const name = `${path.slice(0, cut)} (${number})${path.slice(cut)}`;
    if (!isTaken(name.toLowerCase())) return name;
  }
}

// NOT-CONVERTED.txt, or NOT-CONVERTED-2.txt and so on when a file in the zip has that name
// (in any case: Windows does not tell them apart).
function notConvertedName(zipped) {
  const taken = new Set(zipped.map((item) => item.zipPath.toLowerCase()));
  let name = kNotConvertedName;
  for (let number = 2; taken.has(name.toLowerCase()); number++) name = `NOT-CONVERTED-${number}.txt`;
  return name;
}

// A file's time as a zip can hold it (1980 to 2099).
function zipTime(milliseconds) {
  const low = new Date(1980, 0, 1, 0, 0, 2).getTime();
  const high = new Date(2099, 11, 31, 23, 59, 58).getTime();
  return Math.min(Math.max(milliseconds, low), high);
}

class ZipWriter {
  constructor() {
    this.blob = new Blob([], {type: 'application/zip'});
    this.parts = [];
    this.held = 0;
    this.error = null;
    this.ended = new Promise((resolve) => {
      this.zip = new fflate.Zip((error, chunk, final) => {
        if (error) this.error = error;
        else this.take(chunk);
        if (error || final) resolve();
      });
    });
  }

  take(chunk) {
    this.parts.push(chunk);
    this.held += chunk.length;
    if (this.held >= kZipFoldBytes) this.fold();
  }

  fold() {
    this.blob = new Blob([this.blob, ...this.parts], {type: 'application/zip'});
    this.parts = [];
    this.held = 0;
  }

  // A stream for one file; push its bytes in order, the last push marked final.
  entry(path, time) {
    const stream = new fflate.ZipPassThrough(path);
    stream.mtime = zipTime(time);
    this.zip.add(stream);
    return stream;
  }

  async finish() {
    this.zip.end();
    await this.ended;
    if (this.error) throw this.error;
    this.fold();
    await checkKept(this.blob);
    return this.blob;
  }
}

// The pieces of the files in order, {item, bytes, last}, one empty piece for an empty
// file. A few pieces are read ahead, so that the reading of the next ones overlaps the
// work on this one. Throws, naming the file, when one cannot be read.
async function* filePieces(items) {
  const plan = [];
  for (const item of items) {
    const size = item.file.size;
    for (let at = 0; at < size || (at === 0 && size === 0); at += kPieceBytes) {
      plan.push({item, at, end: Math.min(at + kPieceBytes, size)});
    }
  }
  // Each read settles into a value, so that a failure ahead is reported only when reached.
  const read = ({item, at, end}) => readBytes(item.file, at, end).then((bytes) => ({bytes}), (error) => ({error}));
  const reads = plan.slice(0, kReadAhead).map(read);
  for (let index = 0; index < plan.length; index++) {
    if (index + kReadAhead < plan.length) reads.push(read(plan[index + kReadAhead]));
    const {item, at, end} = plan[index];
    const {bytes, error} = await reads[index];
    reads[index] = null;
    if (error) throw new Error(`${item.zipPath}: ${readErrorText(error)}`);
    if (bytes.length !== end - at) throw new Error(`${item.zipPath}: it changed since it was picked`);
    yield {item, bytes, last: end === item.file.size};
  }
}

// The zip of the items ({zipPath, file, state}) in the wanted state, and the items left
// out with the reason. onProgress gets the share of bytes done; isCancelled is asked
// for every piece.
export async function makeSetZip(engine, items, wanted, onProgress, isCancelled) {
  const writer = new ZipWriter();
  const leftOut = items.filter((item) => zipAction(item, wanted) === 'leave').map((item) => ({
    zipPath: item.zipPath,
    reason: item.state === 'unsure' ? 'cannot tell whether it is plain or encoded' : 'could not be read',
  }));
  const zipped = items.filter((item) => zipAction(item, wanted) !== 'leave');
  const renamed = distinctNames(zipped);
  const total = zipped.reduce((sum, item) => sum + item.file.size, 0) || 1;
  let done = 0;
  let stream = null;
  for await (const {item, bytes, last} of filePieces(zipped)) {
    if (isCancelled()) throw new ZipCancelled();
    stream = stream ?? writer.entry(item.zipPath, item.file.lastModified);
    if (zipAction(item, wanted) === 'convert') engine.convertBytes(bytes);
    stream.push(bytes, last);
    if (last) stream = null;
    done += bytes.length;
    onProgress(done / total);
  }
  const listName = leftOut.length || renamed.length ? notConvertedName(zipped) : null;
  if (listName) {
    const list = writer.entry(listName, Date.now());
    list.push(new TextEncoder().encode(notConvertedText(leftOut, renamed)), true);
  }
  return {blob: await writer.finish(), leftOut, renamed, listName};
}

// Browsers say NotFoundError for a removed file and NotReadableError for a changed one;
// Chromium's older way into a dropped folder says EncodingError on a page opened from disk.
export function readErrorText(error) {
  if (error && ['NotFoundError', 'NotReadableError'].includes(error.name)) {
    return 'it was changed, moved or removed since it was picked';
  }
  if (error && error.name === 'EncodingError') {
    return 'this browser does not open a dropped folder on a page opened from disk; use Choose a folder';
  }
  return String(error && error.message || error);
}
