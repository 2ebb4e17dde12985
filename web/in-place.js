'use strict';
// Converting files where they lie, through the File System Access API (Chromium-based
// browsers). Each file is written through createWritable(), which writes to a file aside
// and puts it in the original's place only on close(): a failure, a cancel or a closed tab
// before that leaves the original as it was. Only files the page has read are written, and
// only when they are still as the page read them.

const kWriters = 8; // files written at the same time, so that one file's waits overlap another's
const kChanged = 'changed since it was read; left as it is';
const kRemoved = 'removed or moved since it was read; nothing written';

// A file that is left as it is, with the reason; never an error of the folder.
class LeftAsItIs extends Error {}

function sameStamp(a, b) {
  return a.size === b.size && a.lastModified === b.lastModified;
}

// The file as it is now; a file gone is left (never created anew).
async function currentFile(handle) {
  try {
    return await handle.getFile();
  } catch (error) {
    if (error.name === 'NotFoundError') throw new LeftAsItIs(kRemoved);
    throw error;
  }
}

// A piece of the file as it was read (expected); a file changed since, or removed, is left.
async function readAsRead(expected, at) {
  try {
    return await readBytes(expected, at, at + kPieceBytes);
  } catch (error) {
    if (error.name === 'NotReadableError') throw new LeftAsItIs(kChanged);
    if (error.name === 'NotFoundError') throw new LeftAsItIs(kRemoved);
    throw error;
  }
}

// Writes the converted image of the file over it, when it is still what was read
// (expected: the File the page read, whose reads fail once the file has changed). Its first
// piece is read before anything is opened for writing. Returns the file as written.
async function convertOver(engine, handle, expected, onBytes) {
  let bytes = await readAsRead(expected, 0);
  const writable = await handle.createWritable({keepExistingData: false});
  try {
    for (let at = 0; at < expected.size; at += kPieceBytes) {
      if (at) bytes = await readAsRead(expected, at);
      await writable.write(engine.convertBytes(bytes));
      onBytes(bytes.length);
    }
    // Checked again just before the swap, so that a change made meanwhile is not lost.
    if (!sameStamp(await currentFile(handle), expected)) throw new LeftAsItIs(kChanged);
  } catch (error) {
    await writable.abort().catch(() => {});
    throw error;
  }
  await writable.close();
  return handle.getFile();
}

// Why the folder can no longer be written, or null when it still can.
async function folderProblem(root, error) {
  try {
    if ((await root.queryPermission({mode: 'readwrite'})) !== 'granted') {
      return 'the permission to change files in the folder was withdrawn';
    }
    await root.keys().next();
  } catch (probeError) {
    return probeError.name === 'NotFoundError' ? 'the folder is gone' : `the folder cannot be reached: ${probeError.message}`;
  }
  if (error && ['NotAllowedError', 'SecurityError'].includes(error.name)) {
    return 'the browser no longer lets this page change files in the folder';
  }
  return null;
}

function writeErrorText(error) {
  const known = {
    NoModificationAllowedError: 'it is read-only, or another program holds it',
    InvalidModificationError: 'it is read-only, or another program holds it',
    QuotaExceededError: 'there is no room on the disk',
  };
  return known[error.name] ?? `${error.name}: ${error.message}`;
}

// One action over a folder: the jobs ({item, handle, expected}) are written, a few at a
// time, until all are done, the run is cancelled (the files being written are finished),
// or the folder can no longer be written (nothing more is started). Each job is taken once.
class InPlaceRun {
  constructor(engine, root, jobs, onProgress) {
    Object.assign(this, {engine, root, jobs, onProgress});
    this.next = 0;
    this.cancelled = false;
    this.stopped = null; // why the folder cannot be written any more
    this.done = {files: 0, bytes: 0};
    this.total = {files: jobs.length, bytes: jobs.reduce((sum, job) => sum + job.expected.size, 0)};
    this.written = []; // {job, file}: the file as written
    this.left = []; // {job, reason}
    this.failed = []; // {job, reason}
  }

  cancel() {
    this.cancelled = true;
  }

  async run() {
    await Promise.all(Array.from({length: kWriters}, () => this.writer()));
    return this;
  }

  // The jobs never started, once the run has ended.
  notReached() {
    return this.jobs.slice(this.next);
  }

  async writer() {
    while (!this.cancelled && !this.stopped && this.next < this.jobs.length) {
      const job = this.jobs[this.next++];
      try {
        const file = await convertOver(this.engine, job.handle, job.expected, (bytes) => {
          this.done.bytes += bytes;
        });
        this.written.push({job, file});
      } catch (error) {
        await this.take(job, error);
      }
      this.done.files++;
      this.onProgress(this.done, this.total);
    }
  }

  async take(job, error) {
    if (error instanceof LeftAsItIs) return this.left.push({job, reason: error.message});
    const problem = await folderProblem(this.root, error);
    if (!problem) return this.failed.push({job, reason: `not written: ${writeErrorText(error)}`});
    this.stopped = this.stopped ?? problem;
    this.failed.push({job, reason: `not written: ${problem}`});
  }
}
