// The actions on a folder opened in place: opening it, Make all (written over the
// originals), Undo and Cancel, with progress while files are written and, at the end,
// the report of what was done. The list (file-list.js) shows the files and the messages.
import {numberFormat, sizeTexts} from './file-row.js';
import {FolderInPlace, actionLines, actionSummary, folderItems, mayWrite} from './folder-in-place.js';

const kShowEvery = 200; // milliseconds between two progress updates shown

// The words the user reads, in one place.
const words = {
  refused: (name) => `The browser was not allowed to change files in ${name}, so it is not opened in place. ` +
                     'Choose a folder instead to get a zip.',
  reading: (name) => `Reading ${name}…`,
  found: (name, count) => `Reading ${name}: ${numberFormat.format(count)} files found so far…`,
  madeAll: (wanted, name) => `Made all ${wanted} in ${name}`,
  undid: (name) => `Undid the last action in ${name}`,
  notAllowed: (name) => `The browser did not allow changing files in ${name}: nothing was written.`,
  writing: (count, name) => `Writing ${numberFormat.format(count)} files over their originals in ${name}…`,
  cancelling: 'Cancelling…',
  progress: (done, total, doneBytes, totalBytes) => `${numberFormat.format(done)} of ${numberFormat.format(total)} ` +
                                                    `files, ${doneBytes} of ${totalBytes} written or checked.`,
  reportName: (name) => `${name}-what-was-done.txt`,
  saveReport: (name) => `Save the list of what was done (${name})`,
  broken: (error) => `The action ended on an error: ${error.message}. The list below tells what was written.`,
};

export class InPlaceController {
  constructor(list, engine) {
    this.list = list;
    this.engine = engine;
  }

  // Lists the files of a folder opened in place, in place of whatever was listed.
  async open(root) {
    const list = this.list;
    if (list.busy) return;
    if (!(await mayWrite(root))) return list.tell(words.refused(root.name), true);
    list.clear();
    list.status(words.reading(root.name));
    const items = await folderItems(root, (count) => list.status(words.found(root.name, count)));
    list.folder = new FolderInPlace(root);
    list.add(items, true);
  }

  // Writes the files that are not in the wanted state over their originals.
  async write(wanted) {
    const folder = this.list.folder;
    const {jobs, kept, left} = folder.plan(this.list.order, wanted);
    await this.run(jobs, kept, left, words.madeAll(wanted, folder.name), false);
  }

  async undo() {
    const {busy, folder} = this.list;
    if (busy || !folder) return;
    this.list.clearSetResult();
    await this.run(folder.undoJobs, [], folder.undoLeft, words.undid(folder.name), true);
  }

  // Runs the jobs; whatever happens, the page is free again at the end.
  async run(jobs, kept, left, what, isUndo) {
    const {list} = this;
    const folder = list.folder;
    list.setBusy(true);
    try {
      if (jobs.length && !(await mayWrite(folder.root).catch(() => false))) {
        return list.tell(words.notAllowed(folder.name), true);
      }
      list.say(words.writing(jobs.length, folder.name));
      const run = await this.writeAll(folder, jobs);
      for (const {job} of [...run.written, ...run.unread]) list.showLater(job.row);
      folder.keepForUndo(run, isUndo);
      list.setBusy(false);
      this.offerReport(run, kept, left, what);
    } catch (error) {
      if (folder.run) folder.keepForUndo(folder.run, isUndo);
      list.tell(words.broken(error), true);
    } finally {
      folder.run = null;
      list.setBusy(false);
    }
  }

  writeAll(folder, jobs) {
    let shown = 0;
    const running = folder.write(this.engine, jobs, (done, total) => {
      if (performance.now() - shown < kShowEvery && done.files < total.files) return;
      shown = performance.now();
      this.showProgress(done, total);
    });
    this.list.setBusy(true); // shows Cancel, now that the run is there to cancel
    this.showProgress({files: 0, bytes: 0}, {files: jobs.length, bytes: jobs.reduce((sum, job) => sum + job.expected.size, 0)});
    return running;
  }

  // The files being written stop between two pieces; the page says so at once.
  cancel() {
    const run = this.list.folder?.run;
    if (!run || run.cancelled) return;
    run.cancel();
    document.getElementById('cancel').disabled = true;
    this.list.say(words.cancelling);
  }

  showProgress(done, total) {
    const [doneBytes] = sizeTexts(done.bytes);
    const [totalBytes] = sizeTexts(total.bytes);
    document.getElementById('set-progress').value = total.bytes ? done.bytes / total.bytes :
                                                                  done.files / Math.max(total.files, 1);
    document.getElementById('set-progress-text').textContent = words.progress(done.files, total.files, doneBytes, totalBytes);
  }

  // The summary of an action, the files not converted listed, and the whole list on offer.
  offerReport(run, kept, left, what) {
    const lines = actionLines(run, kept, left);
    const name = words.reportName(this.list.folder.name);
    const link = this.list.offer(new Blob([lines.join('\r\n') + '\r\n'], {type: 'text/plain'}), name, words.saveReport(name));
    this.list.showLeftOut(lines.filter((line) => !/^(converted|kept): /.test(line)));
    const failed = Boolean(run.stopped || run.failed.length);
    this.list.say(actionSummary(run, kept, left, what), failed);
    (failed ? document.getElementById('set-message') : link).focus();
  }
}
