'use strict';
// The page: the list of chosen files (a row each, opened as a card while there are only a
// few), a summary of their states, and the actions on all of them: one zip in the wanted
// state, or, for a folder opened in place, its files written over in that state (and
// Undo); or an empty list.

const kCardsUpTo = 5; // up to this many files, each shows its preview and buttons at once
const kInspectors = 8; // files read and checked at the same time
const kShowEvery = 200; // milliseconds between two batches of states, or of progress, shown
const kStateOrder = ['encoded', 'plain', 'same', 'unsure', 'binary', 'unreadable'];

const byId = (id) => document.getElementById(id);
const pageStatus = byId('status');

class FileList {
  constructor(engine) {
    this.engine = engine;
    this.rows = new Map(); // by root and path
    this.swapFiles = new Set(); // names of a browser's unfinished writes, left out
    this.waiting = [];
    this.inspecting = 0;
    this.generation = 0; // grows with every Clear, which ends a zip being made
    this.zipUrl = null;
    this.busy = false;
    this.due = []; // rows whose state is found but not yet shown
    this.folder = null; // the folder opened in place, whose files the actions write over
    this.order = []; // the rows by path, as the list shows them
    this.openedRow = null; // the one row opened, past a few files
    this.window = new RowWindow(byId('list-box'), byId('list'));
    byId('all-plain').addEventListener('click', () => this.makeAll('plain'));
    byId('all-encoded').addEventListener('click', () => this.makeAll('encoded'));
    byId('undo').addEventListener('click', () => this.undo());
    byId('cancel').addEventListener('click', () => this.cancel());
    byId('clear').addEventListener('click', () => this.clear());
  }

  // Lists the files of a folder opened in place, in place of whatever was listed.
  async openFolder(root) {
    if (this.busy) return;
    if (!(await mayWrite(root))) {
      return this.tell(`The browser was not allowed to change files in ${root.name}, so it is not opened in place. ` +
                       'Choose a folder instead to get a zip.', true);
    }
    this.clear();
    pageStatus.textContent = `Reading ${root.name}…`;
    const items = await folderItems(root, (count) => {
      pageStatus.textContent = `Reading ${root.name}: ${numberFormat.format(count)} files found so far…`;
    });
    this.folder = new FolderInPlace(root);
    this.add(items, true);
  }

  // Adds the items ({root, path, file}); a file listed already is not listed again, and a
  // different file under a listed path takes its place.
  add(items, inPlace = false) {
    if (this.folder && this.folder.run) {
      pageStatus.textContent = `Nothing added: the files of ${this.folder.name} are being written.`;
      return;
    }
    if (this.folder && !inPlace) this.closeFolder();
    const added = [];
    const again = [];
    const replaced = [];
    for (const item of items.filter((each) => each.swap)) this.swapFiles.add(`${item.root}/${item.path}`);
    for (const item of items.filter((each) => !each.swap)) {
      const key = `${item.root}/${item.path}`;
      item.key = key;
      const old = this.rows.get(key);
      if (old && old.item.file && item.file && sameFile(old.item.file, item.file)) {
        again.push(old.name);
        continue;
      }
      if (old) {
        old.remove();
        replaced.push(old.name);
      }
      const row = new FileRow(this.engine, item, () => this.showLater(row));
      row.onOpen = (opened, open) => this.openRow(opened, open);
      this.rows.set(key, row);
      added.push(row);
      this.waiting.push(row);
    }
    this.order = [...this.rows.values()]; // in the order chosen; a file replaced keeps its place
    this.layOut();
    byId('about').open = false; // the explanation steps aside once files are listed
    this.inspectNext();
    this.showSummary();
    pageStatus.textContent = addedText(added.length, again, replaced);
  }

  // Cards while there are few files; past that, rows that open one at a time. The folder
  // that every file comes from is shown once, above the rows.
  layOut() {
    const cards = this.rows.size <= kCardsUpTo;
    const roots = new Set(this.order.map((row) => row.item.root));
    const folder = roots.size === 1 && !roots.has('') ? [...roots][0] : null;
    byId('list-folder').hidden = !folder;
    byId('list-folder').textContent = folder ? `In the folder ${folder}:` : '';
    for (const row of this.order) {
      const label = folder ? row.item.path : row.name;
      if (row.label !== label) row.drop(); // drawn again with its new label
      row.label = label;
      if (cards || (row.opened && row.cardDetails)) row.open(cards);
    }
    if (!cards && this.openedRow?.cardDetails) this.openedRow = null;
    this.window.show(this.order, cards);
  }

  // Past a few files, opening a row closes the one opened before, and its details are
  // shown below the list.
  openRow(row, opened) {
    if (this.rows.size <= kCardsUpTo) return row.open(opened);
    if (this.openedRow && this.openedRow !== row) this.openedRow.open(false, byId('opened'));
    row.open(opened, byId('opened'));
    this.openedRow = opened ? row : null;
  }

  inspectNext() {
    while (this.inspecting < kInspectors && this.waiting.length) {
      const row = this.waiting.shift();
      this.inspecting++;
      row.inspect().finally(() => {
        this.inspecting--;
        this.inspectNext();
      });
    }
  }

  // States are shown a batch at a time: each change to the list makes the browser lay out
  // the page anew, which with thousands of rows costs more than finding the states.
  showLater(row) {
    this.due.push(row);
    if (this.due.length > 1) return;
    setTimeout(() => {
      for (const each of this.due) if (this.rows.get(each.item.key) === each) each.showState();
      this.due = [];
      this.showSummary();
    }, kShowEvery);
  }

  showSummary() {
    const rows = [...this.rows.values()];
    const counts = new Map();
    let utf8 = 0;
    for (const row of rows) {
      const state = row.shown ? row.item.state ?? 'unreadable' : 'checking';
      counts.set(state, (counts.get(state) || 0) + 1);
      if (state === 'plain' && row.item.utf8) utf8++;
    }
    const parts = [...kStateOrder, 'checking'].filter((state) => counts.has(state)).map((state) => {
      const count = `${numberFormat.format(counts.get(state))} ${state}`;
      return state === 'plain' && utf8 ? `${count} (${numberFormat.format(utf8)} in UTF-8)` : count;
    });
    const files = `${numberFormat.format(rows.length)} file${rows.length === 1 ? '' : 's'}`;
    const summary = rows.length ? `${files}: ${parts.join(', ')}` : 'No files chosen yet.';
    const swap = swapText(this.swapFiles.size);
    byId('summary').textContent = swap ? `${summary}${rows.length ? '.' : ''} ${swap}` : summary;
    byId('set-mode').textContent = !rows.length ? '' : this.folder ?
      `In place: Make all plain and Make all encoded write the converted files over the originals in ${this.folder.name}.` :
      'Make all plain and Make all encoded offer one zip to download; no file on this computer is changed.';
    document.body.dataset.checked = String(!counts.has('checking'));
    document.body.dataset.files = String(rows.length);
    byId('clear').disabled = !rows.length;
    this.setBusy(this.busy);
  }

  // Ends the folder opened in place: the actions make zips again, and there is nothing to undo.
  closeFolder() {
    this.folder = null;
    this.clear();
    this.tell('The folder opened in place was closed: Make all now offers a zip.');
  }

  clear() {
    if (this.folder?.run) return;
    this.folder = null;
    this.generation++;
    for (const row of this.rows.values()) row.remove();
    this.rows.clear();
    this.order = [];
    this.openedRow = null;
    this.layOut();
    this.swapFiles.clear();
    this.waiting = [];
    this.clearSetResult();
    this.setBusy(false);
    this.showSummary();
    pageStatus.textContent = '';
    this.tell('The list is empty.');
  }

  // Where each file goes in the zip, and the zip's name: below the folder when all the
  // files come from one folder, otherwise below the name of the folder each came from.
  zipPlan() {
    const rows = [...this.rows.values()];
    const roots = new Set(rows.map((row) => row.item.root));
    const oneFolder = roots.size === 1 && !roots.has('');
    for (const row of rows) row.item.zipPath = oneFolder ? row.item.path : row.name;
    return {name: oneFolder ? [...roots][0] : 'files', items: rows.map((row) => row.item)};
  }

  async makeAll(wanted, warned = false) {
    if (this.busy) return; // a second click while an action runs does nothing
    const generation = this.generation;
    this.clearSetResult();
    this.setBusy(true);
    this.say('Checking the files…');
    await Promise.all([...this.rows.values()].map((row) => row.inspected));
    if (generation !== this.generation) return;
    const {name, items} = this.zipPlan();
    if (wanted === 'encoded' && !warned && items.some((item) => item.state === 'plain' && item.utf8)) {
      this.setBusy(false);
      return this.warnUtf8(items);
    }
    if (this.folder) return this.writeInPlace(wanted);
    this.say('Making the zip…');
    try {
      const progress = byId('set-progress');
      let shown = 0;
      const zip = await makeSetZip(this.engine, items, wanted, (part) => {
        // Each change makes the browser draw the page anew, which costs as much as the work.
        if (performance.now() - shown < kShowEvery) return;
        progress.value = part;
        shown = performance.now();
      }, () => generation !== this.generation);
      this.offerZip(zip, `${name}-${wanted}.zip`, items, wanted);
    } catch (error) {
      if (error instanceof ZipCancelled) return;
      this.tell(`Cannot make the zip: ${error.message}. Nothing was offered.`, true);
    } finally {
      if (generation === this.generation) this.setBusy(false);
    }
  }

  // Writes the files that are not in the wanted state over their originals.
  async writeInPlace(wanted) {
    const {jobs, kept, left} = this.folder.plan([...this.rows.values()], wanted);
    await this.runInPlace(jobs, kept, left, `Made all ${wanted} in ${this.folder.name}`, false);
  }

  async undo() {
    if (this.busy || !this.folder) return;
    this.clearSetResult();
    await this.runInPlace(this.folder.undoJobs, [], this.folder.undoLeft, `Undid the last action in ${this.folder.name}`, true);
  }

  async runInPlace(jobs, kept, left, what, isUndo) {
    const folder = this.folder;
    this.setBusy(true);
    if (jobs.length && !(await mayWrite(folder.root).catch(() => false))) {
      this.setBusy(false);
      return this.tell(`The browser did not allow changing files in ${folder.name}: nothing was written.`, true);
    }
    this.say(`Writing ${numberFormat.format(jobs.length)} files over their originals in ${folder.name}…`);
    let shown = 0;
    const running = folder.write(this.engine, jobs, (done, total) => {
      if (performance.now() - shown < kShowEvery && done.files < total.files) return;
      shown = performance.now();
      this.showProgress(done, total);
    });
    this.setBusy(true); // shows Cancel, now that the run is there to cancel
    this.showProgress({files: 0, bytes: 0}, {files: jobs.length, bytes: jobs.reduce((sum, job) => sum + job.expected.size, 0)});
    const run = await running;
    for (const {job} of [...run.written, ...run.unread]) this.showLater(job.row);
    folder.keepForUndo(run, isUndo);
    this.setBusy(false);
    this.offerReport(run, kept, left, what);
  }

  // The files being written stop between two pieces; the page says so at once.
  cancel() {
    if (!this.folder?.run || this.folder.run.cancelled) return;
    this.folder.run.cancel();
    byId('cancel').disabled = true;
    this.say('Cancelling…');
  }

  showProgress(done, total) {
    const [doneBytes] = sizeTexts(done.bytes);
    const [totalBytes] = sizeTexts(total.bytes);
    byId('set-progress').value = total.bytes ? done.bytes / total.bytes : done.files / Math.max(total.files, 1);
    byId('set-progress-text').textContent = `${numberFormat.format(done.files)} of ${numberFormat.format(total.files)} ` +
                                            `files, ${doneBytes} of ${totalBytes} written or checked.`;
  }

  // The summary of an action, the files not converted listed, and the whole list on offer.
  offerReport(run, kept, left, what) {
    const lines = actionLines(run, kept, left);
    const notConverted = lines.filter((line) => !/^(converted|kept): /.test(line));
    const list = byId('left-out');
    list.replaceChildren(...notConverted.map((line) => element('li', {}, line)));
    list.hidden = !notConverted.length;
    const name = `${this.folder.name}-what-was-done.txt`;
    this.zipUrl = URL.createObjectURL(new Blob([lines.join('\r\n') + '\r\n'], {type: 'text/plain'}));
    const link = byId('set-download');
    link.href = this.zipUrl;
    link.download = name;
    link.textContent = `Save the list of what was done (${name})`;
    byId('set-result').hidden = false;
    const failed = run.stopped || run.failed.length;
    this.say(actionSummary(run, kept, left, what), Boolean(failed));
    (failed ? byId('set-message') : link).focus();
  }

  warnUtf8(items) {
    const count = items.filter((item) => item.state === 'plain' && item.utf8).length;
    this.say(`${count} of the plain files ${count === 1 ? 'is' : 'are'} UTF-8, but the game reads code page 949: ` +
             'encoded, they will show garbled in the game. Save them as code page 949 (EUC-KR) first, ' +
             'or make all encoded anyway.', true);
    const anyway = element('button', {type: 'button', class: 'anyway'}, 'Make all encoded anyway');
    anyway.addEventListener('click', () => this.makeAll('encoded', true));
    byId('set-message').append(' ', anyway);
    anyway.focus();
  }

  offerZip({blob, leftOut, renamed, listName}, zipName, items, wanted) {
    const converted = items.filter((item) => zipAction(item, wanted) === 'convert').length;
    const kept = items.length - leftOut.length - converted;
    this.zipUrl = URL.createObjectURL(blob);
    const link = byId('set-download');
    link.href = this.zipUrl;
    link.download = zipName;
    link.textContent = `Download ${zipName}`;
    byId('set-result').hidden = false;
    const count = (number) => numberFormat.format(number);
    let text = `${count(items.length - leftOut.length)} files in the zip: ${count(converted)} converted to ${wanted}, ` +
               `${count(kept)} already ${wanted} or not text, unchanged.`;
    if (leftOut.length) text += ` ${count(leftOut.length)} left out (named in ${listName} in the zip).`;
    if (renamed.length) {
      text += ` ${count(renamed.length)} file${renamed.length === 1 ? '' : 's'} under another name in the zip, as ` +
              `${renamed.length === 1 ? 'its name differs' : 'their names differ'} from another file's only in case ` +
              `(named in ${listName}).`;
    }
    const lines = [...leftOut.map(({zipPath, reason}) => `${zipPath}: ${reason}`),
                   ...renamed.map(({from, to}) => `${from}: in the zip as ${to}`)];
    const list = byId('left-out');
    list.replaceChildren(...lines.map((line) => element('li', {}, line)));
    list.hidden = !lines.length;
    this.say(text);
    link.focus();
  }

  clearSetResult() {
    if (this.zipUrl) URL.revokeObjectURL(this.zipUrl);
    this.zipUrl = null;
    byId('set-download').removeAttribute('href');
    byId('set-result').hidden = true;
    byId('left-out').hidden = true;
    byId('left-out').replaceChildren();
  }

  // While a zip is made or files are written, no other action is started.
  setBusy(busy) {
    if (busy !== this.busy) byId('set-progress').value = 0;
    this.busy = busy;
    const writing = Boolean(this.folder?.run);
    byId('all-plain').disabled = busy || !this.rows.size;
    byId('all-encoded').disabled = busy || !this.rows.size;
    byId('set-progress').hidden = !busy;
    byId('set-progress-text').hidden = !writing;
    byId('undo').hidden = !this.folder;
    byId('undo').disabled = busy || !(this.folder?.undoJobs.length || this.folder?.undoLeft.length);
    byId('cancel').hidden = !writing;
    byId('cancel').disabled = Boolean(this.folder?.run?.cancelled);
    byId('clear').disabled = writing || !this.rows.size;
  }

  say(text, isError = false) {
    const message = byId('set-message');
    message.textContent = text;
    message.classList.toggle('error', isError);
  }

  tell(text, isError = false) {
    this.say(text, isError);
    byId('set-message').focus();
  }
}

function swapText(count) {
  if (!count) return '';
  return `${numberFormat.format(count)} file${count === 1 ? '' : 's'} named .crswap left out: what a browser leaves ` +
         'of a file it did not finish writing, not a game file.';
}

function sameFile(a, b) {
  return a.size === b.size && a.lastModified === b.lastModified;
}

function addedText(added, again, replaced) {
  const files = (count) => `${numberFormat.format(count)} file${count === 1 ? '' : 's'}`;
  const parts = [];
  if (!added && !again.length) parts.push('No file found in what was chosen.');
  if (added) parts.push(`${files(added)} added.`);
  if (again.length) parts.push(`Already listed, so not added again: ${names(again)}.`);
  if (replaced.length) parts.push(`Replaced by the file of the same name just chosen: ${names(replaced)}.`);
  return parts.join(' ');
}

// The names, or how many there are when they are more than a line holds.
function names(list) {
  return list.length <= 3 ? list.join(', ') : `${numberFormat.format(list.length)} files`;
}

function start(engine) {
  const list = new FileList(engine);
  const pick = (input, read) => input.addEventListener('change', () => {
    list.add(read(input.files));
    input.value = ''; // so that the same choice again is seen (and found listed)
  });
  pick(byId('files'), pickedFiles);
  pick(byId('folder'), folderFiles);
  if (window.showDirectoryPicker) {
    const inPlace = byId('in-place');
    inPlace.hidden = false;
    byId('in-place-note').hidden = false;
    inPlace.addEventListener('click', async () => {
      if (list.busy) return;
      try {
        const root = await pickFolderInPlace();
        if (root) await list.openFolder(root);
      } catch (error) {
        list.tell(`Cannot open the folder in place: ${readErrorText(error)}.`, true);
      }
    });
  }
  // Files and folders dropped anywhere on the page; the browser would otherwise open them.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const taken = droppedEntries(event.dataTransfer);
    pageStatus.textContent = 'Reading what was dropped…';
    droppedFiles(taken, (count) => {
      pageStatus.textContent = `Reading what was dropped: ${numberFormat.format(count)} files found so far…`;
    }).then((items) => list.add(items), (error) => {
      pageStatus.textContent = `Cannot read what was dropped: ${readErrorText(error)}.`;
    });
  });
  document.body.dataset.ready = 'true';
}

loadEngine().then(start, (error) => {
  pageStatus.textContent = `The converter could not start in this browser: ${error}`;
});
