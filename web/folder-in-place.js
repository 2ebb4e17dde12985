// A folder opened in place: its actions (Make all plain or encoded, Undo) write over its
// files, with progress, a Cancel, and at the end a list of what was converted, kept, left
// and not written, which the user can save. Undo holds, in memory, the files the last
// action converted and converts exactly those back.
import {numberFormat} from './file-row.js';
import {handleChildren, walkAll} from './files-in.js';
import {InPlaceRun} from './in-place.js';
import {zipAction} from './set-zip.js';

// The folder the user picks, with the right to change its files; null when they cancel.
export async function pickFolderInPlace() {
  try {
    return await window.showDirectoryPicker({mode: 'readwrite', id: 'velmoran-in-place'});
  } catch (error) {
    if (error.name === 'AbortError') return null;
    throw error;
  }
}

// Whether the page may write in the folder, asking the user when it has not been told.
export async function mayWrite(root) {
  const mode = {mode: 'readwrite'};
  if ((await root.queryPermission(mode)) === 'granted') return true;
  return (await root.requestPermission(mode)) === 'granted';
}

// Every file of the folder, with its handle, in the order of their paths.
export async function folderItems(root, onCount) {
  return walkAll(root, handleChildren, onCount);
}

const kNotReadBack = 'converted by the last action, but not read back since; Undo cannot take it back';

export class FolderInPlace {
  constructor(root) {
    this.root = root;
    this.name = root.name;
    this.undoJobs = []; // the last action's files, each as it was written
    this.undoLeft = []; // {row, reason}: files the last action converted that Undo cannot take back
    this.run = null; // the action running
  }

  // The jobs of an action to the wanted state, and the files kept and left without one.
  plan(rows, wanted) {
    const jobs = [];
    const kept = [];
    const left = [];
    for (const row of rows) {
      const {item} = row;
      const action = zipAction(item, wanted);
      if (action === 'convert') {
        jobs.push({row, handle: item.handle, expected: item.file,
                   from: {state: item.state, utf8: item.utf8}, to: {state: wanted, utf8: false}});
      } else if (action === 'keep') {
        kept.push({row});
      } else {
        const why = item.state === 'unsure' ? 'cannot tell whether it is plain or encoded' : 'could not be read';
        left.push({row, reason: `${why}; left as it is`});
      }
    }
    return {jobs, kept, left};
  }

  // Runs the jobs and records what they wrote: the rows show the files' new states, and
  // the files written become what Undo converts back.
  async write(engine, jobs, onProgress) {
    this.run = new InPlaceRun(engine, this.root, jobs, onProgress);
    try {
      await this.run.run();
    } finally {
      for (const {job, file} of this.run.written) Object.assign(job.row.item, {file}, job.to);
      for (const {job} of this.run.unread) Object.assign(job.row.item, job.to);
    }
    return this.run;
  }

  // What Undo converts back after this run: for an action, the files it wrote; for an
  // Undo, those it did not reach or could not write (still as the action left them).
  keepForUndo(run, isUndo) {
    const back = run.written.map(({job, file}) => ({...job, expected: file, from: job.to, to: job.from}));
    const untouched = [...run.failed.map(({job}) => job), ...run.notReached()];
    this.undoJobs = isUndo ? untouched : back;
    this.undoLeft = isUndo ? [] : run.unread.map(({job}) => ({row: job.row, reason: kNotReadBack}));
    this.run = null;
  }
}

// The lines of the list of what an action did, for the page and for the saved file.
export function actionLines(run, kept, left) {
  const path = (entry) => (entry.job ?? entry).row.item.path;
  const lines = [];
  const each = (list, word, reason = () => '') => {
    for (const entry of [...list].sort((a, b) => (path(a) < path(b) ? -1 : 1))) {
      lines.push(`${word}: ${path(entry)}${reason(entry)}`);
    }
  };
  each(run.written, 'converted');
  each(run.unread, 'converted, not read back', (entry) => `: ${entry.reason}`);
  each(kept, 'kept', () => ' (already in that state, or not text)');
  each([...left, ...run.left], 'left', (entry) => `: ${entry.reason}`);
  each(run.failed, 'failed', (entry) => `: ${entry.reason}`);
  each(run.notReached().map((job) => ({job})), 'not written', () => `: ${run.stopped ? 'the action stopped' : 'cancelled'}`);
  return lines;
}

// The sentence that sums an action up.
export function actionSummary(run, kept, left, what) {
  const count = (number) => numberFormat.format(number);
  const leftCount = left.length + run.left.length;
  const unread = run.unread.length ? ` (${count(run.unread.length)} of them could not be read back)` : '';
  const converted = count(run.written.length + run.unread.length);
  let text = `${what}: ${converted} converted${unread}, ${count(kept.length)} kept (already in that state, ` +
             `or not text), ${count(leftCount)} left as they are, ${count(run.failed.length)} failed.`;
  const notReached = run.notReached().length;
  if (run.stopped) text = `Stopped: ${run.stopped}. Nothing more was written. ${text}`;
  else if (run.cancelled && notReached) text = `Cancelled. ${text}`;
  if (notReached) text += ` ${count(notReached)} not written.`;
  return text;
}
