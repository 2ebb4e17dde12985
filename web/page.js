// The page: the list of chosen files and the actions on all of them, started once the
// conversion code has; files come from the pickers, a drop anywhere on the page, or a
// folder opened in place.
'use strict'; // the bundle is a classic script: strict as modules are
import {loadEngine} from './engine.js';
import {FileList} from './file-list.js';
import {numberFormat} from './file-row.js';
import {droppedEntries, droppedFiles, folderFiles, pickedFiles} from './files-in.js';
import {pickFolderInPlace} from './folder-in-place.js';
import {InPlaceController} from './in-place-controller.js';
import {readErrorText} from './set-zip.js';
import {ZipAction} from './zip-action.js';

const byId = (id) => document.getElementById(id);

// The words the user reads, in one place.
const words = {
  cannotOpen: (error) => `Cannot open the folder in place: ${readErrorText(error)}.`,
  readingDrop: 'Reading what was dropped…',
  foundInDrop: (count) => `Reading what was dropped: ${numberFormat.format(count)} files found so far…`,
  cannotReadDrop: (error) => `Cannot read what was dropped: ${readErrorText(error)}.`,
  noStart: (error) => `The converter could not start in this browser: ${error}`,
};

function start(engine) {
  const list = new FileList(engine);
  const inPlace = new InPlaceController(list, engine);
  const zip = new ZipAction(list, engine, inPlace);
  byId('all-plain').addEventListener('click', () => zip.makeAll('plain'));
  byId('all-encoded').addEventListener('click', () => zip.makeAll('encoded'));
  byId('undo').addEventListener('click', () => inPlace.undo());
  byId('cancel').addEventListener('click', () => inPlace.cancel());
  const pick = (input, read) => input.addEventListener('change', () => {
    list.add(read(input.files));
    input.value = ''; // so that the same choice again is seen (and found listed)
  });
  pick(byId('files'), pickedFiles);
  pick(byId('folder'), folderFiles);
  if (window.showDirectoryPicker) offerInPlace(list, inPlace);
  takeDrops(list);
  document.body.dataset.ready = 'true';
}

function offerInPlace(list, inPlace) {
  byId('in-place').hidden = false;
  byId('in-place-note').hidden = false;
  byId('in-place').addEventListener('click', async () => {
    if (list.busy) return;
    try {
      const root = await pickFolderInPlace();
      if (root) await inPlace.open(root);
    } catch (error) {
      list.tell(words.cannotOpen(error), true);
    }
  });
}

// Files and folders dropped anywhere on the page; the browser would otherwise open them.
function takeDrops(list) {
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
    list.status(words.readingDrop);
    droppedFiles(taken, (count) => list.status(words.foundInDrop(count)))
      .then((items) => list.add(items), (error) => list.status(words.cannotReadDrop(error)));
  });
}

loadEngine().then(start, (error) => {
  byId('status').textContent = words.noStart(error);
});
