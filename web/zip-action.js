// Make all plain and Make all encoded: every file checked first, a warning before UTF-8
// texts are encoded, then either one zip of the whole set (offered to download) or, for a
// folder opened in place, the files written over (in-place-controller.js).
import {element, numberFormat} from './file-row.js';
import {ZipCancelled, makeSetZip, zipAction} from './set-zip.js';

const kShowEvery = 200; // milliseconds between two progress updates shown

// The words the user reads, in one place.
const words = {
  checking: 'Checking the files…',
  making: 'Making the zip…',
  failed: (error) => `Cannot make the zip: ${error.message}. Nothing was offered.`,
  download: (name) => `Download ${name}`,
  inZip: (files, converted, kept, wanted) => `${numberFormat.format(files)} files in the zip: ${numberFormat.format(converted)} ` +
                                            `converted to ${wanted}, ${numberFormat.format(kept)} already ${wanted} or not text, unchanged.`,
  leftOut: (count, listName) => `${numberFormat.format(count)} left out (named in ${listName} in the zip).`,
  renamed: (count, listName) => count === 1 ?
    `1 file under another name in the zip, as its name differs from another file's only in case (named in ${listName}).` :
    `${numberFormat.format(count)} files under another name in the zip, as their names differ from another file's only ` +
    `in case (named in ${listName}).`,
  leftOutLine: ({zipPath, reason}) => `${zipPath}: ${reason}`,
  renamedLine: ({from, to}) => `${from}: in the zip as ${to}`,
  utf8: (count) => `${count} of the plain files ${count === 1 ? 'is' : 'are'} UTF-8, but the game reads code page 949: ` +
                   'encoded, they will show garbled in the game. Save them as code page 949 (EUC-KR) first, ' +
                   'or make all encoded anyway.',
  anyway: 'Make all encoded anyway',
};

export class ZipAction {
  constructor(list, engine, inPlace) {
    this.list = list;
    this.engine = engine;
    this.inPlace = inPlace;
  }

  async makeAll(wanted, warned = false) {
    const {list} = this;
    if (list.busy) return; // a second click while an action runs does nothing
    const generation = list.generation;
    list.clearSetResult();
    list.setBusy(true);
    try {
      list.say(words.checking);
      await Promise.all(list.order.map((row) => row.inspected));
      if (generation !== list.generation) return;
      const items = list.order.map((row) => row.item);
      const utf8 = items.filter((item) => item.state === 'plain' && item.utf8).length;
      if (wanted === 'encoded' && !warned && utf8) return this.warnUtf8(utf8);
      if (!list.folder) return await this.zip(wanted, generation);
    } finally {
      if (generation === list.generation) list.setBusy(false);
    }
    await this.inPlace.write(wanted); // frees the page itself
  }

  async zip(wanted, generation) {
    const {name, items} = this.plan();
    this.list.say(words.making);
    try {
      const progress = document.getElementById('set-progress');
      let shown = 0;
      const zip = await makeSetZip(this.engine, items, wanted, (part) => {
        // Each change makes the browser draw the page anew, which costs as much as the work.
        if (performance.now() - shown < kShowEvery) return;
        progress.value = part;
        shown = performance.now();
      }, () => generation !== this.list.generation);
      this.offerZip(zip, `${name}-${wanted}.zip`, items, wanted);
    } catch (error) {
      if (!(error instanceof ZipCancelled)) this.list.tell(words.failed(error), true);
    }
  }

  // Where each file goes in the zip, and the zip's name: below the folder when all the
  // files come from one folder, otherwise below the name of the folder each came from.
  plan() {
    const rows = this.list.order;
    const roots = new Set(rows.map((row) => row.item.root));
    const oneFolder = roots.size === 1 && !roots.has('');
    for (const row of rows) row.item.zipPath = oneFolder ? row.item.path : row.name;
    return {name: oneFolder ? [...roots][0] : 'files', items: rows.map((row) => row.item)};
  }

  warnUtf8(count) {
    this.list.say(words.utf8(count), true);
    const anyway = element('button', {type: 'button', class: 'anyway'}, words.anyway);
    anyway.addEventListener('click', () => this.makeAll('encoded', true));
    document.getElementById('set-message').append(' ', anyway);
    anyway.focus();
  }

  offerZip({blob, leftOut, renamed, listName}, zipName, items, wanted) {
    const converted = items.filter((item) => zipAction(item, wanted) === 'convert').length;
    const kept = items.length - leftOut.length - converted;
    const link = this.list.offer(blob, zipName, words.download(zipName));
    let text = words.inZip(items.length - leftOut.length, converted, kept, wanted);
    if (leftOut.length) text += ` ${words.leftOut(leftOut.length, listName)}`;
    if (renamed.length) text += ` ${words.renamed(renamed.length, listName)}`;
    this.list.showLeftOut([...leftOut.map(words.leftOutLine), ...renamed.map(words.renamedLine)]);
    this.list.say(text);
    link.focus();
  }
}
