// The conversion code (compiled to WebAssembly from conversion/) and the file work on top
// of it. Files are read and converted a piece at a time, so a file of any size needs
// only one piece in memory besides the result the browser keeps.

export const kPieceBytes = 4 << 20;
const kDetectBytes = 1 << 20; // the plain/encoded decision reads at most this much
const kPreviewBytes = 4096;
const kCheckBytes = 64 << 20; // how often a growing result is read back

class Engine {
  constructor(module) {
    this.module = module;
    this.piece = module._WebAllocate(kPieceBytes);
    if (!this.piece) throw new Error('no memory for the conversion buffer');
  }

  // The module's memory as bytes, looked up each time in case it has grown.
  heap() {
    return this.module.HEAPU8;
  }

  // The converted image of bytes (at most kPieceBytes), as a view of the module's buffer
  // that holds until the next call.
  convertPiece(bytes) {
    this.heap().set(bytes, this.piece);
    this.module._WebEnDecode(this.piece, bytes.length);
    return this.heap().subarray(this.piece, this.piece + bytes.length);
  }

  // Converts bytes of any length in place.
  convertBytes(bytes) {
    for (let at = 0; at < bytes.length; at += kPieceBytes) {
      const part = bytes.subarray(at, Math.min(at + kPieceBytes, bytes.length));
      part.set(this.convertPiece(part));
    }
    return bytes;
  }

  // The image of every byte value, for the benchmark's table loop.
  table() {
    return Uint8Array.from({length: 256}, (_, value) => this.module._WebEnDecodeByte(value));
  }

  // 'plain', 'encoded', 'same', 'unsure' or 'binary' for the start of a file.
  stateOf(bytes) {
    const start = bytes.subarray(0, kDetectBytes);
    this.heap().set(start, this.piece);
    return this.module.UTF8ToString(this.module._WebTextState(this.piece, start.length));
  }

  // The file's state, and whether a plain file is UTF-8 with Hangul in it (which the
  // game, reading code page 949, shows garbled).
  async inspect(file) {
    const start = await readBytes(file, 0, kDetectBytes);
    const state = this.stateOf(start);
    return {state, utf8: state === 'plain' && isHangulUtf8(start, file.size <= kDetectBytes)};
  }

  // The text of the file's first bytes in the plain state (as they are when the state is
  // unknown), decoded as UTF-8 when they are UTF-8 with Hangul, else as code page 949.
  async preview(file, state) {
    const head = await readBytes(file, 0, kPreviewBytes);
    if (state === 'encoded') this.convertBytes(head);
    const complete = file.size <= kPreviewBytes;
    const utf8 = isHangulUtf8(head, complete);
    // Streaming holds back a character cut in half at the end of the preview.
    const text = new TextDecoder(utf8 ? 'utf-8' : 'euc-kr').decode(head, {stream: true});
    return {text, complete, utf8};
  }

  // The converted file as a Blob, and whether converting changed any byte. Each piece joins the Blob as it is done, so the page
  // holds one piece at a time; the browser keeps the Blob. A browser that runs out of room
  // for it breaks the Blob without a word, so it is read back (one byte, every 64 MiB and
  // at the end) and a broken one is an error, never a download.
  async convertFile(file, onProgress = () => {}) {
    let result = new Blob([], {type: 'application/octet-stream'});
    let changed = false;
    for (let at = 0; at < file.size; at += kPieceBytes) {
      const bytes = await readBytes(file, at, at + kPieceBytes);
      this.heap().set(bytes, this.piece);
      changed = changed || Boolean(this.module._WebChangesAnything(this.piece, bytes.length));
      this.module._WebEnDecode(this.piece, bytes.length);
      // The Blob copies the converted bytes out of the module's buffer.
      result = new Blob([result, this.heap().subarray(this.piece, this.piece + bytes.length)],
                        {type: 'application/octet-stream'});
      const end = Math.min(at + kPieceBytes, file.size);
      if (end === file.size || end % kCheckBytes === 0) await checkKept(result);
      onProgress(end / file.size);
    }
    return {blob: result, changed};
  }
}

export async function readBytes(file, start, end) {
  return new Uint8Array(await file.slice(start, end).arrayBuffer());
}

// Whether the bytes (the start of a file, or all of it) are UTF-8 with a Hangul letter.
function isHangulUtf8(bytes, whole) {
  try {
    const text = new TextDecoder('utf-8', {fatal: true}).decode(bytes, {stream: !whole});
    return /[\u1100-\u11FF\u3130-\u318F\uAC00-\uD7A3]/.test(text);
  } catch {
    return false;
  }
}

export class NoRoomError extends Error {}

export async function checkKept(blob) {
  try {
    await blob.slice(blob.size - 1).arrayBuffer();
  } catch {
    throw new NoRoomError('the browser has no room to keep the converted file (memory or disk space)');
  }
}

// The Engine, once the module has started. With synchronous compilation the factory
// returns the module itself, whose `ready` promise settles when it has started.
export function loadEngine() {
  return new Promise((resolve) => resolve(createConversion().ready)).then((module) => new Engine(module));
}
