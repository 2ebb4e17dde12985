// One listed file: a row (its path, size and state) that opens to show its preview and
// its own buttons, which make the converted (or unchanged) file available as a download
// under its own name. Everything the user gave (names, text) goes into the page as text,
// never as HTML.
import {NoRoomError} from './engine.js';
import {readErrorText} from './set-zip.js';

const kUtf8Mark = 'plain (UTF-8): the game reads code page 949';

export function element(tag, attributes = {}, text = '') {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  node.textContent = text;
  return node;
}

export const numberFormat = new Intl.NumberFormat('en'); // made once: making one is slow

// The size in short ("27.0 KiB") and, beyond 1 KiB, exactly (" (27,640 bytes)").
export function sizeTexts(bytes) {
  const exact = `${numberFormat.format(bytes)} byte${bytes === 1 ? '' : 's'}`;
  if (bytes < 1024) return [exact, ''];
  const units = ['KiB', 'MiB', 'GiB', 'TiB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return [`${value.toFixed(1)} ${units[unit]}`, ` (${exact})`];
}

let rowCount = 0;

export class FileRow {
  // item: {root, path, zipPath, file, error}; inspect() is started by the list. The row's
  // element is made only while the list draws it (draw, drop); its details, once opened,
  // stay, in the row (a card) or in the list's panel for the one row opened.
  constructor(engine, item, onChange) {
    this.engine = engine;
    this.item = item;
    this.onChange = onChange;
    item.state = null;
    item.utf8 = false;
    this.url = null;
    this.id = `file-${++rowCount}`;
    this.name = item.root ? `${item.root}/${item.path}` : item.path;
    this.label = this.name; // as the list shows it: without the folder that all rows share
    this.shown = false; // whether its state is shown (until then it is "checking")
    this.opened = false;
    this.node = null;
    this.details = null; // made the first time the row is opened
    this.inspected = new Promise((resolve) => {
      this.markInspected = resolve;
    });
  }

  // The row's element, made when the list first draws it.
  draw() {
    if (this.node) return this.node;
    this.node = element('li', {class: 'file', 'aria-labelledby': `${this.id}-name`});
    this.toggle = element('button', {type: 'button', class: 'row', 'aria-expanded': String(this.opened),
                                     'aria-controls': `${this.id}-details`});
    this.stateText = element('span', {class: 'state'}, 'checking…');
    this.sizeText = element('span', {class: 'size'});
    this.toggle.append(element('span', {id: `${this.id}-name`, class: 'name', title: this.name}, this.label),
                       this.sizeText, this.stateText);
    this.toggle.addEventListener('click', () => this.onOpen(this, !this.opened));
    this.node.append(this.toggle);
    if (this.shown) this.showState();
    if (this.opened && this.cardDetails) this.node.append(this.details);
    return this.node;
  }

  // Lets the element go once the list no longer draws it.
  drop() {
    this.node?.remove();
    this.node = null;
  }

  // Finds the file's state; the list shows it (showState), a batch of rows at a time.
  async inspect() {
    try {
      if (!this.item.file) throw this.item.error;
      const {state, utf8} = await this.engine.inspect(this.item.file);
      Object.assign(this.item, {state, utf8});
    } catch (error) {
      this.readError = error;
    }
    this.markInspected();
    this.onChange(this);
  }

  showState() {
    this.shown = true;
    if (this.details) this.showInspection();
    if (!this.node) return;
    const {state, utf8, file} = this.item;
    if (file) {
      const [short, exact] = sizeTexts(file.size);
      this.sizeText.replaceChildren(short, element('span', {class: 'exact'}, exact));
    }
    this.stateText.textContent = state === null ? 'unreadable' : state === 'plain' && utf8 ? kUtf8Mark : state;
    this.node.dataset.state = state ?? 'unreadable';
  }

  // Opens or closes the row's details: inside the row when it is a card, else in holder.
  open(opened, holder = null) {
    this.opened = opened;
    if (opened && !this.details) this.makeDetails();
    this.toggle?.setAttribute('aria-expanded', String(opened));
    if (!this.details) return;
    this.details.hidden = !opened;
    this.cardDetails = !holder;
    if (opened) (holder ?? this.draw()).append(this.details);
    else if (holder) this.details.remove();
  }

  makeDetails() {
    const id = this.id;
    this.details = element('div', {id: `${id}-details`, class: 'details'});
    this.previewLabel = element('p', {id: `${id}-preview-label`, class: 'preview-label'}, 'Preview:');
    this.preview = element('pre', {class: 'preview', tabindex: '0', 'aria-labelledby': `${id}-preview-label`});
    const actions = element('div', {class: 'actions', role: 'group', 'aria-label': `Convert ${this.name}`});
    this.buttons = [
      this.button('Make plain', () => this.make('plain')),
      this.button('Make encoded', () => this.make('encoded')),
      this.button('Convert', () => this.convert()),
    ];
    actions.append(...this.buttons);
    this.message = element('p', {class: 'message', tabindex: '-1'});
    this.progress = element('progress', {max: '1', value: '0', 'aria-label': `Converting ${this.name}`});
    this.progress.hidden = true;
    this.link = element('a', {class: 'download'});
    this.result = element('p', {class: 'result'});
    this.result.append(this.link);
    this.result.hidden = true;
    const title = element('h3', {}, this.name);
    this.details.append(title, this.previewLabel, this.preview, actions, this.progress, this.message, this.result);
    if (this.shown) this.showInspection();
  }

  async showInspection() {
    const {state, file} = this.item;
    if (state === null) {
      this.previewLabel.textContent = 'No preview: this file cannot be read.';
      this.fail(this.readError);
      this.preview.hidden = true;
      return;
    }
    this.preview.hidden = state === 'binary';
    if (state === 'binary') {
      this.previewLabel.textContent = 'No preview: this file is not text.';
      return;
    }
    try {
      const {text, complete, utf8} = await this.engine.preview(file, state);
      const how = utf8 ? 'plain, UTF-8' : 'plain';
      this.previewLabel.textContent = state === 'unsure' ? 'Preview (as it is; the state is unknown):' :
                                                           `Preview (${complete ? 'the whole text' : 'the start'}, ${how}):`;
      this.preview.textContent = text;
    } catch (error) {
      this.fail(error);
    }
  }

  button(label, onClick) {
    const node = element('button', {type: 'button'}, label);
    node.addEventListener('click', () => {
      this.clearResult(); // no earlier result stays on offer while this one is made
      this.say(''); // the answer to this click replaces the last one
      onClick();
    });
    return node;
  }

  // Offers the file in the wanted state: unchanged when it already is in it, or is not
  // text at all. A UTF-8 text is encoded only once the user has been warned.
  async make(wanted, warned = false) {
    await this.inspected;
    const {state, utf8, file} = this.item;
    if (state === null) {
      this.fail(this.readError, true);
    } else if (state === 'binary') {
      this.offer(file, 'Not text (a program, an image, an archive…): offered unchanged.');
    } else if (state === wanted || state === 'same') {
      const why = state === 'same' ? 'Converting it would change no byte, so it is already' : 'Already';
      this.offer(file, `${why} ${wanted}: offered unchanged.`);
    } else if (state === 'unsure') {
      this.say('Cannot tell whether it is plain or encoded, so nothing was made. ' +
               'Use Convert to switch it anyway.', true);
      this.message.focus();
    } else if (wanted === 'encoded' && utf8 && !warned) {
      this.warnUtf8();
    } else {
      await this.convert(`Converted to ${wanted}.`);
    }
  }

  warnUtf8() {
    this.say('This text is UTF-8, but the game reads code page 949: encoded, it will show garbled ' +
             'in the game. Save it as code page 949 (EUC-KR) first, or make it encoded anyway.', true);
    const anyway = this.button('Make encoded anyway', () => this.make('encoded', true));
    anyway.classList.add('anyway');
    this.message.append(' ', anyway);
    anyway.focus();
  }

  async convert(done = null) {
    await this.inspected;
    if (this.item.state === null) return this.fail(this.readError, true);
    this.setBusy(true);
    try {
      const {blob, changed} = await this.engine.convertFile(this.item.file, (part) => {
        this.progress.value = part;
      });
      this.offer(blob, done ?? this.convertedText(changed));
    } catch (error) {
      this.clearResult();
      if (error instanceof NoRoomError) {
        this.say(`Cannot make the converted file: ${error.message}. Nothing was offered.`, true);
      } else {
        this.fail(error);
      }
      this.message.focus();
    } finally {
      this.setBusy(false);
    }
  }

  convertedText(changed) {
    if (!changed) return 'Nothing changed: converting this file changes no byte. Offered as it is.';
    const now = {plain: 'now encoded', encoded: 'now plain'}[this.item.state];
    if (now) return `Converted: ${now}.`;
    return this.item.state === 'binary' ? 'Converted, although it is not text.' :
                                          'Converted; which state it is in now is unknown, as before.';
  }

  setBusy(busy) {
    for (const button of this.buttons) button.disabled = busy;
    this.progress.value = 0;
    this.progress.hidden = !busy;
    if (busy) this.say('Converting…');
  }

  offer(blob, message) {
    this.clearResult();
    this.url = URL.createObjectURL(blob);
    this.link.href = this.url;
    this.link.download = this.item.file.name;
    this.link.textContent = `Download ${this.item.file.name}`;
    this.result.hidden = false;
    this.say(message);
    this.link.focus();
  }

  clearResult() {
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
    if (!this.link) return;
    this.link.removeAttribute('href');
    this.result.hidden = true;
  }

  say(text, isError = false) {
    this.message.textContent = text;
    this.message.classList.toggle('error', isError);
  }

  fail(error, focus = false) {
    this.say(`Cannot read this file: ${readErrorText(error)}.`, true);
    if (focus) this.message.focus();
  }

  // Gives back what the row holds (its download), when it leaves the list.
  remove() {
    this.clearResult();
    this.drop();
    this.details?.remove();
  }
}
