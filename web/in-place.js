// Converting files where they lie, through the File System Access API (Chromium-based
// browsers). Each file is written through createWritable(), which writes to a file aside
// and puts it in the original's place only on close(): a failure, a cancel or a closed tab
// before that leaves the original as it was. Only files the page has read are written, and
// only when they are still as the page read them.
import {kPieceBytes, readBytes} from './engine.js';

// Files written at the same time: each waits mostly on the browser, so many overlap well;
// the pieces they hold together stay within a budget.
const kWriters = 32;
const kBudgetBytes = 24 << 20;
const kChanged = 'changed since it was read; left as it is';
const kRemoved = 'removed or moved since it was read; nothing written';

// The bytes that the writers may hold at once; a piece larger than the budget waits until
// nothing else is held.
class ByteBudget {
  constructor(bytes) {
    this.free = bytes;
    this.whole = bytes;
    this.waiting = [];
  }

  async take(bytes) {
    const need = Math.min(bytes, this.whole);
    while (this.free < need) await new Promise((resolve) => this.waiting.push(resolve));
    this.free -= need;
    let given = false;
    return () => { // gives the bytes back once, however often it is called
      if (given) return;
      given = true;
      this.free += need;
      for (const wake of this.waiting.splice(0)) wake();
    };
  }
}

// A file that is left as it is, with the reason; never an error of the folder.
class LeftAsItIs extends Error {}

// A file not written because the action was cancelled before its new content was swapped in.
class WriteCancelled extends Error {}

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
// piece is read before anything is opened for writing. Returns {file} as written, or
// {file: null, unread} when it was written but cannot be read back.
async function convertOver(engine, handle, expected, {budget, isCancelled}, onBytes) {
  const piece = async (at) => {
    const release = await budget.take(Math.min(kPieceBytes, expected.size - at));
    return readAsRead(expected, at).then((bytes) => ({bytes, release}), (error) => {
      release();
      throw error;
    });
  };
  let {bytes, release} = await piece(0);
  let writable = null;
  try {
    writable = await handle.createWritable({keepExistingData: false});
    for (let at = 0; at < expected.size; at += kPieceBytes) {
      if (at) ({bytes, release} = await piece(at));
      if (isCancelled()) throw new WriteCancelled(); // between pieces: a large file stops at once
      await writable.write(engine.convertBytes(bytes));
      release();
      onBytes(bytes.length);
    }
    // Checked again just before the swap, so that a change made meanwhile is not lost.
    if (!sameStamp(await currentFile(handle), expected)) throw new LeftAsItIs(kChanged);
    if (isCancelled()) throw new WriteCancelled();
  } catch (error) {
    await writable?.abort().catch(() => {});
    throw error;
  } finally {
    release();
  }
  await writable.close();
  // The new content is in place from here on: a file that cannot be read back is still converted.
  return handle.getFile().then((file) => ({file}), (error) => ({file: null, unread: readBackText(error)}));
}

function readBackText(error) {
  const why = error.name === 'NotFoundError' ? 'moved or removed right after it was written' :
                                               `could not be read after it was written (${error.name}: ${error.message})`;
  return `${why}; Undo cannot take it back`;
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

// One action over a folder: the jobs ({row, handle, expected}) are written, several at a
// time, until all are done, the run is cancelled (the files not yet swapped in are left
// as they were), or the folder can no longer be written (nothing more is started). Each
// job is taken once.
export class InPlaceRun {
  constructor(engine, root, jobs, onProgress) {
    Object.assign(this, {engine, root, jobs, onProgress});
    this.next = 0;
    this.budget = new ByteBudget(kBudgetBytes);
    this.cancelled = false;
    this.stopped = null; // why the folder cannot be written any more
    this.done = {files: 0, bytes: 0};
    this.total = {files: jobs.length, bytes: jobs.reduce((sum, job) => sum + job.expected.size, 0)};
    this.written = []; // {job, file}: the file as written
    this.unread = []; // {job, reason}: written, but not readable right after
    this.left = []; // {job, reason}
    this.failed = []; // {job, reason}
    this.cancelledJobs = []; // started, but cancelled before their swap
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
    return [...this.cancelledJobs, ...this.jobs.slice(this.next)];
  }

  async writer() {
    while (!this.cancelled && !this.stopped && this.next < this.jobs.length) {
      const job = this.jobs[this.next++];
      try {
        const how = {budget: this.budget, isCancelled: () => this.cancelled};
        const {file, unread} = await convertOver(this.engine, job.handle, job.expected, how, (bytes) => {
          this.done.bytes += bytes;
        });
        if (file) this.written.push({job, file});
        else this.unread.push({job, reason: unread});
      } catch (error) {
        await this.take(job, error);
      }
      this.done.files++;
      this.onProgress(this.done, this.total);
    }
  }

  async take(job, error) {
    if (error instanceof LeftAsItIs) return this.left.push({job, reason: error.message});
    if (error instanceof WriteCancelled) return this.cancelledJobs.push(job);
    const problem = await folderProblem(this.root, error);
    if (!problem) return this.failed.push({job, reason: `not written: ${writeErrorText(error)}`});
    this.stopped = this.stopped ?? problem;
    this.failed.push({job, reason: `not written: ${problem}`});
  }
}
