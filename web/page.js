'use strict';
// The page: a card per picked file with its size, state and preview, and buttons that
// make the converted (or unchanged) file available as a download under its own name.
// Everything the user gave (names, text) goes into the page as text, never as HTML.

const list = document.getElementById('list');
const pageStatus = document.getElementById('status');

function element(tag, attributes = {}, text = '') {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  node.textContent = text;
  return node;
}

function sizeText(bytes) {
  const exact = `${bytes.toLocaleString('en')} byte${bytes === 1 ? '' : 's'}`;
  if (bytes < 1024) return exact;
  const units = ['KiB', 'MiB', 'GiB', 'TiB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value.toFixed(1)} ${units[unit]} (${exact})`;
}

let cardCount = 0;

class FileCard {
  constructor(engine, file) {
    this.engine = engine;
    this.file = file;
    this.state = null;
    this.url = null;
    const id = `file-${++cardCount}`;

    this.node = element('li', {class: 'file', 'aria-labelledby': `${id}-name`});
    const facts = element('dl', {class: 'facts'});
    this.stateText = element('dd', {class: 'state'}, 'checking…');
    const fact = (term, value) => {
      const pair = element('div');
      pair.append(element('dt', {}, term), value);
      return pair;
    };
    facts.append(fact('Size:', element('dd', {class: 'size'}, sizeText(file.size))), fact('State:', this.stateText));
    this.previewLabel = element('p', {id: `${id}-preview-label`, class: 'preview-label'}, 'Preview:');
    this.preview = element('pre', {class: 'preview', tabindex: '0', 'aria-labelledby': `${id}-preview-label`});
    const actions = element('div', {class: 'actions', role: 'group', 'aria-label': `Convert ${file.name}`});
    this.buttons = [
      this.button('Make plain', () => this.make('plain')),
      this.button('Make encoded', () => this.make('encoded')),
      this.button('Convert', () => this.convert()),
    ];
    actions.append(...this.buttons);
    this.message = element('p', {class: 'message', 'aria-live': 'polite'});
    this.progress = element('progress', {max: '1', value: '0', 'aria-label': `Converting ${file.name}`});
    this.progress.hidden = true;
    this.link = element('a', {class: 'download'});
    this.result = element('p', {class: 'result'});
    this.result.append(this.link);
    this.result.hidden = true;
    this.node.append(element('h3', {id: `${id}-name`, class: 'name'}, file.name), facts,
                     this.previewLabel, this.preview, actions, this.progress, this.message, this.result);
    this.inspected = this.inspect();
  }

  button(label, onClick) {
    const node = element('button', {type: 'button'}, label);
    node.addEventListener('click', () => {
      this.say(''); // the answer to this click replaces the last one
      onClick();
    });
    return node;
  }

  async inspect() {
    try {
      const {state, preview, complete} = await this.engine.inspect(this.file);
      this.state = state;
      this.stateText.textContent = state;
      this.previewLabel.textContent = state === 'binary' ? 'No preview: this file is not text.' :
          state === 'unsure'                             ? 'Preview (as it is; the state is unknown):' :
                               `Preview (${complete ? 'the whole text' : 'the start'}, plain):`;
      this.preview.textContent = state === 'binary' ? '' : preview;
      this.preview.hidden = state === 'binary';
      this.node.dataset.state = state;
    } catch (error) {
      this.readError = error;
      this.stateText.textContent = 'unreadable';
      this.fail(error);
      this.node.dataset.state = 'unreadable';
    }
  }

  // Offers the file in the wanted state: unchanged when it already is in it, or is not
  // text at all.
  async make(wanted) {
    await this.inspected;
    if (this.state === null) {
      this.fail(this.readError);
    } else if (this.state === 'binary') {
      this.offer(this.file, 'Not text (a program, an image, an archive…): offered unchanged.');
    } else if (this.state === wanted || this.state === 'same') {
      const why = this.state === 'same' ? 'Converting it would change no byte, so it is already' : 'Already';
      this.offer(this.file, `${why} ${wanted}: offered unchanged.`);
    } else if (this.state === 'unsure') {
      this.clearResult();
      this.say('Cannot tell whether it is plain or encoded, so nothing was made. ' +
               'Use Convert to switch it anyway.', true);
    } else {
      await this.convert(`Converted to ${wanted}.`);
    }
  }

  async convert(done = null) {
    await this.inspected;
    const now = {plain: 'now encoded', encoded: 'now plain'}[this.state];
    this.setBusy(true);
    try {
      const blob = await this.engine.convertFile(this.file, (part) => {
        this.progress.value = part;
      });
      this.offer(blob, done ?? (now ? `Converted: ${now}.` : 'Converted.'));
    } catch (error) {
      this.clearResult();
      if (error instanceof NoRoomError) {
        this.say(`Cannot make the converted file: ${error.message}. Nothing was offered.`, true);
      } else {
        this.fail(error);
      }
    } finally {
      this.setBusy(false);
    }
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
    this.link.download = this.file.name;
    this.link.textContent = `Download ${this.file.name}`;
    this.result.hidden = false;
    this.say(message);
  }

  clearResult() {
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
    this.link.removeAttribute('href');
    this.result.hidden = true;
  }

  say(text, isError = false) {
    this.message.textContent = text;
    this.message.classList.toggle('error', isError);
  }

  fail(error) {
    // Browsers say NotFoundError for a removed file and NotReadableError for a changed one.
    const reason = error && ['NotFoundError', 'NotReadableError'].includes(error.name)
                       ? 'it was changed, moved or removed since it was picked'
                       : String(error && error.message || error);
    this.say(`Cannot read this file: ${reason}.`, true);
  }
}

function addFiles(engine, files) {
  for (const file of files) list.append(new FileCard(engine, file).node);
  if (files.length) pageStatus.textContent = `${files.length} file${files.length === 1 ? '' : 's'} added.`;
}

function start(engine) {
  const input = document.getElementById('files');
  input.addEventListener('change', () => {
    addFiles(engine, [...input.files]);
    input.value = ''; // so that picking the same file again adds it again
  });
  // Files dropped anywhere on the page; the browser would otherwise open them.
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
    addFiles(engine, [...event.dataTransfer.files]);
  });
  document.body.dataset.ready = 'true';
}

loadEngine().then(start, (error) => {
  pageStatus.textContent = `The converter could not start in this browser: ${error}`;
});
