// The list of chosen files: a row each (opened as a card while there are only a few),
// drawn only where it is seen (row-window.js), the folder they share named once, a
// summary of their states, and the messages and result of the actions on all of them
// (zip-action.js, in-place-controller.js), which it keeps from starting twice.
import {FileRow, element, numberFormat} from './file-row.js';
import {RowWindow} from './row-window.js';

const kCardsUpTo = 5; // up to this many files, each shows its preview and buttons at once
const kInspectors = 8; // files read and checked at the same time
const kShowEvery = 200; // milliseconds between two batches of states shown
const kStateOrder = ['encoded', 'plain', 'same', 'unsure', 'binary', 'unreadable'];

const byId = (id) => document.getElementById(id);

// The words the user reads, in one place.
const words = {
  files: (count) => `${numberFormat.format(count)} file${count === 1 ? '' : 's'}`,
  state: (count, state) => `${numberFormat.format(count)} ${state}`,
  inUtf8: (count) => `(${numberFormat.format(count)} in UTF-8)`,
  none: 'No files chosen yet.',
  swap: (count) => `${numberFormat.format(count)} file${count === 1 ? '' : 's'} named .crswap left out: what a browser ` +
                   'leaves of a file it did not finish writing, not a game file.',
  inFolder: (folder) => `In the folder ${folder}:`,
  modeInPlace: (name) => `In place: Make all plain and Make all encoded write the converted files over the originals in ${name}.`,
  modeZip: 'Make all plain and Make all encoded offer one zip to download; no file on this computer is changed.',
  busyWriting: (name) => `Nothing added: the files of ${name} are being written.`,
  folderClosed: 'The folder opened in place was closed: Make all now offers a zip.',
  empty: 'The list is empty.',
  noneFound: 'No file found in what was chosen.',
  added: (count) => `${numberFormat.format(count)} file${count === 1 ? '' : 's'} added.`,
  again: (names) => `Already listed, so not added again: ${names}.`,
  replaced: (names) => `Replaced by the file of the same name just chosen: ${names}.`,
  manyFiles: (count) => `${numberFormat.format(count)} files`,
};

export class FileList {
  constructor(engine) {
    this.engine = engine;
    this.rows = new Map(); // by root and path
    this.swapFiles = new Set(); // names of a browser's unfinished writes, left out
    this.waiting = [];
    this.inspecting = 0;
    this.generation = 0; // grows with every Clear, which ends a zip being made
    this.url = null; // of the result on offer
    this.busy = false;
    this.due = []; // rows whose state is found but not yet shown
    this.folder = null; // the folder opened in place, whose files the actions write over
    this.order = []; // the rows by path, as the list shows them
    this.openedRow = null; // the one row opened, past a few files
    this.window = new RowWindow(byId('list-box'), byId('list'));
    byId('clear').addEventListener('click', () => this.clear());
  }

  // Adds the items ({root, path, file}); a file listed already is not listed again, and a
  // different file under a listed path takes its place.
  add(items, inPlace = false) {
    if (this.folder && this.folder.run) {
      this.status(words.busyWriting(this.folder.name));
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
    this.status(addedText(added.length, again, replaced));
  }

  // Cards while there are few files; past that, rows that open one at a time. The folder
  // that every file comes from is shown once, above the rows.
  layOut() {
    const cards = this.rows.size <= kCardsUpTo;
    const roots = new Set(this.order.map((row) => row.item.root));
    const folder = roots.size === 1 && !roots.has('') ? [...roots][0] : null;
    byId('list-folder').hidden = !folder;
    byId('list-folder').textContent = folder ? words.inFolder(folder) : '';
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
      const count = words.state(counts.get(state), state);
      return state === 'plain' && utf8 ? `${count} ${words.inUtf8(utf8)}` : count;
    });
    const summary = rows.length ? `${words.files(rows.length)}: ${parts.join(', ')}` : words.none;
    const swap = this.swapFiles.size ? words.swap(this.swapFiles.size) : '';
    byId('summary').textContent = swap ? `${summary}${rows.length ? '.' : ''} ${swap}` : summary;
    byId('set-mode').textContent = !rows.length ? '' : this.folder ? words.modeInPlace(this.folder.name) : words.modeZip;
    document.body.dataset.checked = String(!counts.has('checking'));
    document.body.dataset.files = String(rows.length);
    byId('clear').disabled = !rows.length;
    this.setBusy(this.busy);
  }

  // Ends the folder opened in place: the actions make zips again, and there is nothing to undo.
  closeFolder() {
    this.folder = null;
    this.clear();
    this.tell(words.folderClosed);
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
    this.status('');
    this.tell(words.empty);
  }

  // The status line: what was added, or how the reading of a folder goes.
  status(text) {
    byId('status').textContent = text;
  }

  // Offers the blob as a download named name; returns the link.
  offer(blob, name, label) {
    this.clearSetResult();
    this.url = URL.createObjectURL(blob);
    const link = byId('set-download');
    link.href = this.url;
    link.download = name;
    link.textContent = label;
    byId('set-result').hidden = false;
    return link;
  }

  // The files an action did not convert (or put under another name), one line each.
  showLeftOut(lines) {
    const list = byId('left-out');
    list.replaceChildren(...lines.map((line) => element('li', {}, line)));
    list.hidden = !lines.length;
  }

  // Withdraws the last action's result (and what the status line said before it).
  clearSetResult() {
    this.status('');
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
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

function sameFile(a, b) {
  return a.size === b.size && a.lastModified === b.lastModified;
}

function addedText(added, again, replaced) {
  const parts = [];
  if (!added && !again.length) parts.push(words.noneFound);
  if (added) parts.push(words.added(added));
  if (again.length) parts.push(words.again(names(again)));
  if (replaced.length) parts.push(words.replaced(names(replaced)));
  return parts.join(' ');
}

// The names, or how many there are when they are more than a line holds.
function names(list) {
  return list.length <= 3 ? list.join(', ') : words.manyFiles(list.length);
}
