// Where the files come from: the file picker, the folder picker, or a drop of files and
// folders. Each comes out as {root, path, file}: root is the name of the folder it was
// found in ('' for a file picked or dropped on its own), path its path below that folder.

export function pickedFiles(files) {
  return [...files].map((file) => ({root: '', path: file.name, file}));
}

// What a browser leaves beside a file it was writing when it died (NAME.crswap): not a
// file of the folder. Such files are listed as {root, path, swap: true}, to be counted.
function isSwapFile(name) {
  return name.endsWith('.crswap');
}

// The folder picker names each file by its path from the chosen folder, that folder first.
export function folderFiles(files) {
  return byPath([...files].map((file) => {
    if (isSwapFile(file.name) && file.webkitRelativePath) return {root: '', path: file.webkitRelativePath, swap: true};
    const parts = (file.webkitRelativePath || file.name).split('/');
    return parts.length > 1 ? {root: parts[0], path: parts.slice(1).join('/'), file} :
                              {root: '', path: file.name, file};
  }));
}

// A folder's files in the order of their paths (the system lists them in any order).
function byPath(items) {
  for (const item of items) item.key = `${item.root}/${item.path}`;
  return items.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
}

// What a drop holds, taken while the drop event lasts: after it, the browser empties the
// DataTransfer. Chromium opens a dropped folder only through its file system handle when
// the page comes from disk (its older entries refuse to list a folder there); other
// browsers have the entries.
export function droppedEntries(dataTransfer) {
  const taken = [];
  for (const item of dataTransfer.items) {
    if (item.kind !== 'file') continue;
    taken.push({
      handle: item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : Promise.resolve(null),
      entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null,
      file: item.getAsFile(),
    });
  }
  return taken;
}

// Every file of a drop, folders walked to the bottom.
export async function droppedFiles(taken, onCount) {
  const found = [];
  for (const {handle, entry, file} of taken) {
    const opened = await handle;
    if (opened && opened.kind === 'directory') {
      found.push(...(await walkAll(opened, handleChildren, onCount)));
    } else if (!opened && entry && entry.isDirectory) {
      found.push(...(await walkAll(entry, entryChildren, onCount)));
    } else if (file) {
      found.push({root: '', path: file.name, file});
    }
  }
  return found;
}

const kOpenAtOnce = 64; // files of a folder asked for at the same time: each waits on the browser

// A file or folder that cannot be read is listed with the error, so that it is not
// silently missing from what is made of the folder. The files found are pushed to found
// as they come, so that the caller can tell how many there are so far.
async function walk(folder, children, root, prefix, found) {
  let list;
  try {
    list = await children(folder);
  } catch (error) {
    found.push({root, path: prefix.slice(0, -1) || folder.name, file: null, error});
    return found;
  }
  const files = list.filter((child) => !child.folder);
  for (let at = 0; at < files.length; at += kOpenAtOnce) {
    found.push(...(await Promise.all(files.slice(at, at + kOpenAtOnce).map((child) => fileItem(child, root, prefix)))));
  }
  for (const child of list.filter((each) => each.folder)) {
    await walk(child.folder, children, root, `${prefix}${child.name}/`, found);
  }
  return found;
}

async function fileItem(child, root, prefix) {
  const path = prefix + child.name;
  if (isSwapFile(child.name)) return {root, path, swap: true};
  try {
    return {root, path, file: await child.file(), handle: child.handle};
  } catch (error) {
    return {root, path, file: null, error};
  }
}

// Every file of a folder, walked to the bottom, in the order of their paths; onCount is
// told every so often how many have been found.
export async function walkAll(folder, children, onCount = () => {}) {
  const found = [];
  const timer = setInterval(() => onCount(found.length), 200);
  try {
    return byPath(await walk(folder, children, folder.name, '', found));
  } finally {
    clearInterval(timer);
  }
}

// A folder's children, {name, folder (null for a file), file(), handle}, from a file
// system handle.
export async function handleChildren(folder) {
  const list = [];
  for await (const handle of folder.values()) {
    const isFolder = handle.kind === 'directory';
    list.push({name: handle.name, folder: isFolder ? handle : null, file: () => handle.getFile(), handle});
  }
  return list;
}

// The same from an entry, whose reader hands out the children in batches until it returns
// an empty one.
async function entryChildren(folder) {
  const reader = folder.createReader();
  const list = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (!batch.length) return list;
    for (const entry of batch) {
      list.push({name: entry.name, folder: entry.isDirectory ? entry : null,
                 file: () => new Promise((resolve, reject) => entry.file(resolve, reject))});
    }
  }
}
