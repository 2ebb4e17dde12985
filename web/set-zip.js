'use strict';
// One zip of a whole set of files, each in the wanted state, made with fflate's streaming
// writer. Files are stored as they are (no compression): the texts are small, and the
// zip is made about as fast as the files can be read. Each file is read in pieces; the
// zip's bytes join a Blob every few pieces, so the page holds little more than the Blob.

const kZipFoldBytes = 16 << 20; // how much of the zip the page holds before it joins the Blob
const kNotConvertedName = 'NOT-CONVERTED.txt';

class ZipCancelled extends Error {}

// What happens to a file in a zip of the wanted state: 'convert', 'keep' (already in it,
// or not text) or 'leave' (left out: its state is unknown, or it cannot be read).
function zipAction(item, wanted) {
  if (item.state === null || item.state === 'unsure') return 'leave';
  return item.state === otherState(wanted) ? 'convert' : 'keep';
}

function otherState(state) {
  return state === 'plain' ? 'encoded' : 'plain';
}

// The text of NOT-CONVERTED.txt, one line for each file left out.
function notConvertedText(leftOut) {
  const lines = ['These files are not in this zip: the page could not tell whether they are',
                 'plain or encoded, or could not read them. Convert them one by one if you know.', ''];
  for (const {zipPath, reason} of leftOut) lines.push(`${zipPath}: ${reason}`);
  return lines.join('\r\n') + '\r\n';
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

// Writes one file into the zip, converted or as it is. Throws when it cannot be read.
async function zipOneFile(writer, engine, item, convert, isCancelled) {
  const stream = writer.entry(item.zipPath, item.file.lastModified);
  const size = item.file.size;
  if (size === 0) stream.push(new Uint8Array(0), true);
  for (let at = 0; at < size; at += kPieceBytes) {
    const bytes = await readBytes(item.file, at, at + kPieceBytes);
    if (isCancelled()) throw new ZipCancelled();
    if (bytes.length !== Math.min(kPieceBytes, size - at)) throw new Error('it changed since it was picked');
    if (convert) engine.convertBytes(bytes);
    stream.push(bytes, at + kPieceBytes >= size);
  }
}

// The zip of the items ({zipPath, file, state}) in the wanted state, and the items left
// out with the reason. onProgress gets the share of bytes done; isCancelled is asked
// after every read.
async function makeSetZip(engine, items, wanted, onProgress, isCancelled) {
  const writer = new ZipWriter();
  const leftOut = [];
  const total = items.reduce((sum, item) => sum + (item.file ? item.file.size : 0), 0) || 1;
  let done = 0;
  for (const item of items) {
    const action = zipAction(item, wanted);
    if (action === 'leave') {
      leftOut.push({zipPath: item.zipPath, reason: item.state === 'unsure' ? 'cannot tell whether it is plain or encoded' :
                                                                          'could not be read'});
      continue;
    }
    try {
      await zipOneFile(writer, engine, item, action === 'convert', isCancelled);
    } catch (error) {
      if (error instanceof ZipCancelled) throw error;
      throw new Error(`${item.zipPath}: ${readErrorText(error)}`);
    }
    done += item.file.size;
    onProgress(done / total);
  }
  if (leftOut.length) {
    const stream = writer.entry(kNotConvertedName, Date.now());
    stream.push(new TextEncoder().encode(notConvertedText(leftOut)), true);
  }
  return {blob: await writer.finish(), leftOut};
}

// Browsers say NotFoundError for a removed file and NotReadableError for a changed one.
function readErrorText(error) {
  return error && ['NotFoundError', 'NotReadableError'].includes(error.name) ?
             'it was changed, moved or removed since it was picked' :
             String(error && error.message || error);
}
