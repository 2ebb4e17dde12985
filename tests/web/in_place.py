"""Browser tests of converting a folder in place (the File System Access API).

Headless Chromium can neither answer its folder picker nor grant the right to write in a
folder on disk (the prompt cannot be driven, and Browser.setPermission knows no such
permission). So:
- a real folder on disk, dropped on the page (CDP Input.dispatchDragEvent, read through
  getAsFileSystemHandle()), is offered to "Convert a folder in place…" in a browser that
  refuses every permission prompt: the page must say so and change nothing on disk;
- everything that writes runs the page's own code on a folder of the origin-private file
  system (the page is served from 127.0.0.1 for it: a page opened from disk has none),
  which the test hands to the page in place of the picker's answer. A change by another
  program, a permission withdrawn and a read-only file are what the browser then reports
  (the same error names and answers), made to happen at a chosen file.
Every file is compared byte for byte with what the native `velmoran-endecode --to` makes
of a copy on disk.
"""
import base64
import functools
import http.server
import os
import pathlib
import random
import shutil
import subprocess
import tempfile
import threading
import unittest

import browser
from folders import make_folder, substitute
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ROOT = pathlib.Path(__file__).resolve().parents[2]
WAIT = 60

PUT_FOLDER = """
    const [name, files, done] = arguments;
    (async () => {
      const top = await navigator.storage.getDirectory();
      await top.removeEntry(name, {recursive: true}).catch(() => {});
      const root = await top.getDirectoryHandle(name, {create: true});
      for (const [path, data] of files) {
        const parts = path.split('/');
        let folder = root;
        for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part, {create: true});
        const writable = await (await folder.getFileHandle(parts.at(-1), {create: true})).createWritable();
        await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
        await writable.close();
      }
      done(null);
    })().catch((error) => done(String(error)));"""

READ_FOLDER = """
    const [name, done] = arguments;
    const base64 = (bytes) => {
      let text = '';
      for (let at = 0; at < bytes.length; at += 32768) text += String.fromCharCode(...bytes.subarray(at, at + 32768));
      return btoa(text);
    };
    const walk = async (folder, prefix, found) => {
      for await (const handle of folder.values()) {
        if (handle.kind === 'directory') await walk(handle, `${prefix}${handle.name}/`, found);
        else {
          const file = await handle.getFile();
          found[prefix + handle.name] = [base64(new Uint8Array(await file.arrayBuffer())), file.lastModified];
        }
      }
      return found;
    };
    navigator.storage.getDirectory().then((top) => top.getDirectoryHandle(name))
      .then((root) => walk(root, '', {})).then(done, (error) => done(String(error)));"""

# The SHA-256 of a file of the origin-private file system, in hex.
DIGEST = """
    const [name, path, done] = arguments;
    navigator.storage.getDirectory().then((top) => top.getDirectoryHandle(name))
      .then((root) => root.getFileHandle(path)).then((handle) => handle.getFile()).then((file) => file.arrayBuffer())
      .then((bytes) => crypto.subtle.digest('SHA-256', bytes))
      .then((digest) => done([...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('')),
            (error) => done(String(error)));"""

# The page's picker answers with the folder of the origin-private file system.
PICK_PRIVATE = """
    const name = arguments[0];
    window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    document.getElementById('in-place').click();"""


def endecode():
    program = pathlib.Path(os.environ.get("VELMORAN_ENDECODE", ROOT / "build" / "native" / "cli" / "velmoran-endecode"))
    if not program.exists():
        raise unittest.SkipTest(f"{program} is not built (cmake --build --preset native --target velmoran-endecode)")
    return program


def native_to(files, wanted):
    """What `velmoran-endecode --to WANTED -i -r` makes of the files, {path: bytes}."""
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        for path, data in files.items():
            (folder / path).parent.mkdir(parents=True, exist_ok=True)
            (folder / path).write_bytes(data)
        run = subprocess.run([str(endecode()), "--to", wanted, "-i", "-r", str(folder)], capture_output=True, text=True)
        # 1: some files were unsure, and were left as they are
        if run.returncode not in (0, 1) or any("cannot tell" not in line for line in run.stderr.splitlines()):
            raise AssertionError(f"velmoran-endecode: {run.returncode} {run.stderr}")
        return {path: (folder / path).read_bytes() for path in files}


class Server:
    """The built page served on this machine (the browser resolves no name but localhost),
    so that it has an origin-private file system."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=str(folder))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://localhost:{self.httpd.server_address[1]}/index.html"

    def stop(self):
        self.httpd.shutdown()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *_):
        pass


class InPlaceTest(unittest.TestCase):
    PAGE = None  # set by test-page
    WORK = None

    @classmethod
    def setUpClass(cls):
        cls.server = Server(cls.PAGE.parent)
        cls.downloads = cls.WORK / "in-place-downloads"
        shutil.rmtree(cls.downloads, ignore_errors=True)
        cls.downloads.mkdir(parents=True)
        cls.driver = browser.start(cls.WORK / "in-place", downloads=cls.downloads)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()

    def setUp(self):
        browser.requests(self.driver)
        browser.console_errors(self.driver)
        self.driver.get(self.server.url)
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.ready"), "the page to start")

    def tearDown(self):
        self.assertEqual(browser.console_errors(self.driver), [])
        for url in browser.requests(self.driver):
            self.assertTrue(url == self.server.url or url.startswith("blob:"), f"request for {url}")

    def wait_for(self, condition, what, seconds=WAIT):
        return WebDriverWait(self.driver, seconds, poll_frequency=0.05).until(condition, f"waited for {what}")

    # The folder in the origin-private file system

    def put(self, name, files):
        payload = [[path, base64.b64encode(data).decode()] for path, data in files.items()]
        self.assertIsNone(self.driver.execute_async_script(PUT_FOLDER, name, payload))

    def stamps_and_bytes(self, name):
        found = self.driver.execute_async_script(READ_FOLDER, name)
        self.assertIsInstance(found, dict, found)
        return {path: (base64.b64decode(data), stamp) for path, (data, stamp) in found.items()}

    def read(self, name):
        return {path: data for path, (data, _) in self.stamps_and_bytes(name).items()}

    def open_in_place(self, name, count):
        self.driver.execute_script(PICK_PRIVATE, name)
        self.wait_for(lambda d: d.execute_script("return document.body.dataset.files") == str(count) and
                      d.execute_script("return document.body.dataset.checked") == "true", f"{count} files' states")

    def act(self, button_id):
        """Presses a button of the set and returns the message once the action has ended."""
        self.driver.find_element(By.ID, button_id).click()
        return self.finished()

    def finished(self):
        self.wait_for(lambda d: d.find_element(By.ID, "set-download").get_attribute("href") and
                      not d.find_element(By.ID, "cancel").is_displayed(), "the action to end")
        return self.driver.find_element(By.ID, "set-message").text

    def listed(self):
        return [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, "#left-out li")]

    def saved_list(self):
        for old in self.downloads.iterdir():
            old.unlink()
        link = self.driver.find_element(By.ID, "set-download")
        link.click()
        path = self.downloads / link.get_attribute("download")
        self.wait_for(lambda _: path.exists() and not list(self.downloads.glob("*.crdownload")), "the saved list")
        return path.read_text().splitlines()

    def fail_at(self, body):
        """Runs body (an async function's) in the page before each file is written, with
        `this` the file's handle and `count` how many writes were started before: the place
        where another program, or the browser, steps in. Each stream made knows its file."""
        self.driver.execute_script("""
            const step = async function (count) {%s};
            const original = FileSystemFileHandle.prototype.createWritable;
            window.createWritableUnpatched = original;  // for the other program's own writes
            let count = 0;
            FileSystemFileHandle.prototype.createWritable = async function (...args) {
              await step.call(this, count++);
              const writable = await original.apply(this, args);
              writable.fileName = this.name;
              return writable;
            };""" % body)

    # The tests

    def test_mixed_folder_is_made_plain_then_encoded_in_place_then_undone(self):
        with tempfile.TemporaryDirectory() as disk:
            folder = make_folder(pathlib.Path(disk), 60, random.Random(30))
        files = {path: data for path, (data, _) in folder.items()}
        self.put("게임 Data", files)
        self.assertEqual(self.driver.find_element(By.ID, "set-mode").text, "")
        self.open_in_place("게임 Data", len(files))
        self.assertIn("write the converted files over the originals in 게임 Data",
                      self.driver.find_element(By.ID, "set-mode").text)
        before = self.stamps_and_bytes("게임 Data")

        message = self.act("all-plain")
        self.assertEqual(message, "Made all plain in 게임 Data: 20 converted, 32 kept (already in that state, or not text), "
                                  "10 left as they are, 0 failed.")
        plain = self.read("게임 Data")
        self.assertEqual(plain, native_to(files, "plain"))
        after = self.stamps_and_bytes("게임 Data")
        untouched = [path for path, (_, state) in folder.items() if state not in ("encoded",)]
        for path in untouched:  # kept, binary and unsure files are not even rewritten
            self.assertEqual(after[path][1], before[path][1], path)
        unsure = sorted(path for path, (_, state) in folder.items() if state == "unsure")
        self.assertEqual(self.listed(), [f"left: {path}: cannot tell whether it is plain or encoded; left as it is"
                                         for path in unsure])
        saved = self.saved_list()
        self.assertEqual(len(saved), len(files))
        self.assertEqual(sorted(line.split(": ")[1] for line in saved if line.startswith("converted: ")),
                         sorted(path for path, (_, state) in folder.items() if state == "encoded"))

        self.assertIn("UTF-8", self.act_warned("all-encoded"))
        self.driver.switch_to.active_element.click()  # Make all encoded anyway
        self.finished()
        self.assertEqual(self.read("게임 Data"), native_to(plain, "encoded"))

        self.assertTrue(self.act("undo").startswith("Undid the last action in 게임 Data: 41 converted"))
        self.assertEqual(self.read("게임 Data"), plain)
        self.assertFalse(self.driver.find_element(By.ID, "undo").is_enabled(), "Undo twice")
        summary = self.driver.find_element(By.ID, "summary").text
        self.assertEqual(summary, "62 files: 41 plain (1 in UTF-8), 10 same, 10 unsure, 1 binary")

    def act_warned(self, button_id):
        self.driver.find_element(By.ID, button_id).click()
        self.wait_for(lambda d: d.switch_to.active_element.text == "Make all encoded anyway", "the UTF-8 warning")
        return self.driver.find_element(By.ID, "set-message").text

    def small_set(self, name, count=12):
        files = {f"part {n % 3}/대사-{n:02}.txt": substitute(f"Line {n}: the innkeeper greets the traveller.\n".encode() * 40)
                 for n in range(count)}
        self.put(name, files)
        self.open_in_place(name, count)
        return files

    def test_file_changed_by_another_program_is_left_as_it_is(self):
        files = self.small_set("changed")
        other = b"Written by another program after the page read it.\n"
        self.put_one("changed", "part 1/대사-01.txt", other)  # after reading, before the action
        # while the action runs: after the page has started writing this one
        self.fail_at("""
            if (this.name !== '대사-05.txt') return;
            const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('changed');
            const other = await (await root.getDirectoryHandle('part 2')).getFileHandle('대사-05.txt');
            const writable = await window.createWritableUnpatched.call(other);
            await writable.write('Changed while the page was writing it.\\n');
            await writable.close();""")
        message = self.act("all-plain")
        self.assertIn("10 converted", message)
        self.assertIn("2 left as they are", message)
        result = self.read("changed")
        expected = native_to(files, "plain")
        expected["part 1/대사-01.txt"] = other
        expected["part 2/대사-05.txt"] = b"Changed while the page was writing it.\n"
        self.assertEqual(result, expected)
        self.assertEqual(self.listed(), [f"left: part {n % 3}/대사-0{n}.txt: changed since it was read; left as it is"
                                         for n in (1, 5)])

    def put_one(self, name, path, data):
        self.driver.execute_async_script("""
            const [name, path, text, done] = arguments;
            (async () => {
              let folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
              const parts = path.split('/');
              for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part);
              const writable = await (await folder.getFileHandle(parts.at(-1))).createWritable();
              await writable.write(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
              await writable.close();
              done();
            })();""", name, path, base64.b64encode(data).decode())

    def test_permission_withdrawn_mid_action_stops_and_undo_takes_back_what_was_done(self):
        files = self.small_set("withdrawn", 20)
        # what the browser answers once the user takes the permission back
        self.fail_at("""
            if (count < 6) return;
            FileSystemHandle.prototype.queryPermission = async () => 'prompt';
            FileSystemHandle.prototype.requestPermission = async () => 'denied';
            throw new DOMException('The request is not allowed', 'NotAllowedError');""")
        message = self.act("all-plain")
        self.assertTrue(message.startswith("Stopped: the permission to change files in the folder was withdrawn. "
                                           "Nothing more was written."), message)
        result = self.read("withdrawn")
        plain = native_to(files, "plain")
        converted = [path for path in files if result[path] == plain[path]]
        self.assertEqual(len(converted), 6)
        self.assertEqual(len([path for path in files if result[path] == files[path]]), 14, "a file half written")
        self.assertIn(f"6 converted", message)
        self.assertIn("not written: the permission to change files in the folder was withdrawn", "\n".join(self.listed()))
        self.assertEqual(sum(line.startswith("converted: ") for line in self.saved_list()), 6)
        # Undo asks again, is refused, and writes nothing
        self.assertIn("did not allow changing files in withdrawn: nothing was written", self.act_refused("undo"))
        self.assertEqual(self.read("withdrawn"), result)

    def act_refused(self, button_id):
        self.driver.find_element(By.ID, button_id).click()
        self.wait_for(lambda d: "error" in d.find_element(By.ID, "set-message").get_attribute("class"), "the refusal")
        return self.driver.find_element(By.ID, "set-message").text

    def test_read_only_file_fails_alone_and_undo_after_it_converts_back_the_rest(self):
        files = self.small_set("read-only")
        # A read-only file: Windows refuses to replace it when the new content is swapped in.
        self.driver.execute_script("""
            const original = FileSystemWritableFileStream.prototype.close;
            FileSystemWritableFileStream.prototype.close = async function () {
              if (this.fileName === '대사-04.txt') {
                await this.abort();
                throw new DOMException('read-only', 'NoModificationAllowedError');
              }
              return original.call(this);
            };""")
        self.fail_at("")
        message = self.act("all-plain")
        self.assertIn("11 converted", message)
        self.assertIn("1 failed", message)
        self.assertEqual(self.listed(), ["failed: part 1/대사-04.txt: not written: it is read-only, or another program holds it"])
        plain = native_to(files, "plain")
        result = self.read("read-only")
        self.assertEqual(result, {**plain, "part 1/대사-04.txt": files["part 1/대사-04.txt"]})

        changed = b"Edited by the user after the action.\n"
        self.put_one("read-only", "part 2/대사-02.txt", changed)
        message = self.act("undo")
        self.assertIn("10 converted", message)
        self.assertIn("1 left as they are", message)
        self.assertEqual(self.read("read-only"), {**files, "part 2/대사-02.txt": changed})
        self.assertEqual(self.listed(), ["left: part 2/대사-02.txt: changed since it was read; left as it is"])

    def test_cancel_mid_action_leaves_every_file_whole(self):
        rng = random.Random(40)
        line = b"The innkeeper greets the traveller and offers a warm room for the night.\r\n"
        files = {f"big-{n:02}.txt": substitute(line * (rng.randint(10, 30) * 1000)) for n in range(24)}
        self.put("cancelled", files)
        self.open_in_place("cancelled", len(files))
        self.driver.execute_script("""
            document.getElementById('all-plain').click();
            document.getElementById('all-plain').click();  // a second click does nothing
            document.getElementById('all-encoded').click();
            const cancel = () => {
              const text = document.getElementById('set-progress-text').textContent;
              if (/^[1-9]/.test(text)) document.getElementById('cancel').click();
              else setTimeout(cancel, 1);
            };
            cancel();""")
        message = self.finished()
        self.assertTrue(message.startswith("Cancelled. Made all plain in cancelled: "), message)
        result = self.read("cancelled")
        plain = native_to(files, "plain")
        done = [path for path in files if result[path] == plain[path]]
        untouched = [path for path in files if result[path] == files[path]]
        self.assertEqual(len(done) + len(untouched), len(files), "a file half written")
        self.assertTrue(0 < len(done) < len(files), len(done))
        self.assertIn(f"{len(done)} converted", message)
        self.assertIn(f"{len(untouched)} not written", message)
        self.assertEqual(len(self.listed()), len(untouched))
        self.act("undo")
        self.assertEqual(self.read("cancelled"), files)

    def test_folder_removed_mid_action_is_said_and_nothing_more_is_written(self):
        files = self.small_set("removed", 20)
        # removed once no file of it is open (the browser refuses before), and no write
        # starts until it is gone
        self.fail_at("""
            if (count < 5) return;
            if (count === 5) {
              window.gone = (async () => {
                const top = await navigator.storage.getDirectory();
                for (;;) {
                  try {
                    return await top.removeEntry('removed', {recursive: true});
                  } catch {
                    await new Promise((resolve) => setTimeout(resolve, 5));
                  }
                }
              })();
            }
            await window.gone;""")
        message = self.act("all-plain")
        self.assertTrue(message.startswith("Stopped: the folder is gone. Nothing more was written."), message)
        self.assertNotIn("removed", self.driver.execute_async_script("""
            const done = arguments[0];
            navigator.storage.getDirectory().then(async (top) => {
              const names = [];
              for await (const name of top.keys()) names.push(name);
              done(names);
            });"""), "the folder was made anew")
        self.assertIn("5 converted", message)
        self.assertIn("not written: the folder is gone", "\n".join(self.listed()))

    def test_file_moved_right_after_its_swap_is_reported_converted_and_named_by_undo(self):
        files = self.small_set("read back", 6)
        moved = "part 1/대사-04.txt"
        # Another program moves the file away as soon as its new content is in place, so
        # that the page cannot read it back.
        self.driver.execute_script("""
            const original = FileSystemWritableFileStream.prototype.close;
            FileSystemWritableFileStream.prototype.close = async function () {
              await original.call(this);
              if (this.fileName !== '대사-04.txt') return;
              const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('read back');
              const part = await root.getDirectoryHandle('part 1');
              const bytes = await (await part.getFileHandle('대사-04.txt')).getFile().then((f) => f.arrayBuffer());
              const writable = await window.createWritableUnpatched.call(await root.getFileHandle('moved.txt', {create: true}));
              await writable.write(bytes);
              await writable.close();
              await part.removeEntry('대사-04.txt');
            };""")
        self.fail_at("")
        message = self.act("all-plain")
        plain = native_to(files, "plain")
        self.assertIn("6 converted (1 of them could not be read back)", message)
        self.assertIn("0 failed", message)
        self.assertEqual(self.listed(), [f"converted, not read back: {moved}: moved or removed right after it was "
                                         "written; Undo cannot take it back"])
        self.assertIn(f"converted, not read back: {moved}", "\n".join(self.saved_list()))
        self.assertEqual(self.read("read back")["moved.txt"], plain[moved])

        message = self.act("undo")
        self.assertIn("5 converted", message)
        self.assertEqual(self.listed(), [f"left: {moved}: converted by the last action, but not read back since; "
                                         "Undo cannot take it back"])
        back = self.read("read back")
        self.assertEqual({path: back[path] for path in files if path != moved},
                         {path: data for path, data in files.items() if path != moved})

    def test_cancel_stops_a_large_file_between_its_pieces(self):
        # 24 MiB: six of the pieces the page writes at a time, each write slowed down
        self.assertIsNone(self.driver.execute_async_script("""
            const [line, done] = arguments;
            (async () => {
              const top = await navigator.storage.getDirectory();
              await top.removeEntry('large', {recursive: true}).catch(() => {});
              const root = await top.getDirectoryHandle('large', {create: true});
              const writable = await (await root.getFileHandle('big.txt', {create: true})).createWritable();
              const bytes = new TextEncoder().encode(line.repeat(Math.ceil((24 << 20) / line.length)).slice(0, 24 << 20));
              await writable.write(bytes);
              await writable.close();
              done(null);
            })().catch((error) => done(String(error)));""",
            substitute(b"The innkeeper greets the traveller and offers a warm room for the night.\r\n").decode()))
        before = self.driver.execute_async_script(DIGEST, "large", "big.txt")
        self.open_in_place("large", 1)
        self.fail_at("")
        self.driver.execute_script("""
            window.writes = [];
            const original = FileSystemWritableFileStream.prototype.write;
            FileSystemWritableFileStream.prototype.write = async function (...args) {
              window.writes.push(this.fileName);
              await new Promise((resolve) => setTimeout(resolve, 400));
              return original.apply(this, args);
            };""")
        self.driver.find_element(By.ID, "all-plain").click()
        self.wait_for(lambda d: d.execute_script("return window.writes.length") >= 1, "the first piece")
        said, written = self.driver.execute_script("""
            document.getElementById('cancel').click();
            return [document.getElementById('set-message').textContent, window.writes.length];""")
        self.assertEqual(said, "Cancelling…")
        message = self.finished()
        self.assertTrue(message.startswith("Cancelled. "), message)
        self.assertIn("1 not written", message)
        self.assertLessEqual(self.driver.execute_script("return window.writes.length") - written, 1,
                             "pieces were written after Cancel")
        self.assertEqual(self.driver.execute_async_script(DIGEST, "large", "big.txt"), before)

    def test_two_thousand_files(self):
        rng = random.Random(2000)
        lines = ["The innkeeper greets the traveller.", "여관 주인: 어서 오세요, 여행자님.", "Beware of the northern forest."]
        files = {}
        for n in range(2000):
            text = "\r\n".join(rng.choice(lines) for _ in range(rng.randint(1, 30))).encode("cp949")
            files[f"scene-{n % 7}/part-{n % 5}/text-{n:04}.txt"] = substitute(text) if n % 3 else text
        self.put("two thousand", files)
        self.open_in_place("two thousand", len(files))
        message = self.act("all-plain")
        self.assertIn(f"Made all plain in two thousand: {sum(1 for n in range(2000) if n % 3):,} converted", message)
        self.assertEqual(self.read("two thousand"), native_to(files, "plain"))

    def test_files_chosen_through_the_inputs_go_back_to_the_zip(self):
        self.small_set("then a zip", 3)
        path = self.WORK / "loose in-place.txt"
        path.write_bytes(b"Thank you, innkeeper.\n")
        self.driver.find_element(By.ID, "files").send_keys(str(path))
        self.wait_for(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#list > li[data-state]")) == 1, "the file")
        self.assertEqual(self.driver.find_element(By.ID, "set-mode").text,
                         "Make all plain and Make all encoded offer one zip to download; no file on this computer is changed.")
        self.assertFalse(self.driver.find_element(By.ID, "undo").is_displayed())

    def test_in_place_controls_by_keyboard_on_a_narrow_screen(self):
        self.driver.set_window_size(360, 800)
        try:
            self.driver.find_element(By.TAG_NAME, "body").click()
            focused = []
            for _ in range(3):
                ActionChains(self.driver).send_keys(Keys.TAB).perform()
                focused.append(self.driver.switch_to.active_element.get_attribute("id"))
            self.assertEqual(focused, ["files", "folder", "in-place"])
            button = self.driver.find_element(By.ID, "in-place")
            self.assertLessEqual(button.rect["x"] + button.rect["width"], 360)
            self.put("keys", {"a.txt": substitute(b"Hello, traveller, and welcome.\n" * 9), "b.txt": b"Xq"})
            self.driver.execute_script("""
                const name = arguments[0];
                window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle(name);""",
                                       "keys")
            self.driver.switch_to.active_element.send_keys(Keys.ENTER)
            self.wait_for(lambda d: d.execute_script("return document.body.dataset.checked") == "true" and
                          len(d.find_elements(By.CSS_SELECTOR, "#list > li[data-state]")) == 2, "the folder")
            self.driver.find_element(By.ID, "all-plain").send_keys(Keys.ENTER)
            self.finished()
            self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "set-download")
            ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
            active = self.driver.switch_to.active_element
            for _ in range(8):
                if active.get_attribute("id") == "undo":
                    break
                ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
                active = self.driver.switch_to.active_element
            self.assertEqual(active.get_attribute("id"), "undo")
            active.send_keys(Keys.ENTER)
            self.finished()
            self.assertEqual(self.read("keys")["a.txt"], substitute(b"Hello, traveller, and welcome.\n" * 9))
            overflow = self.driver.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
            self.assertLessEqual(overflow, 0, "the page scrolls sideways on a narrow screen")
            shots = self.WORK / "in-place-screenshots"
            shots.mkdir(exist_ok=True)
            self.driver.execute_script("window.scrollTo(0, 0)")
            self.driver.save_screenshot(str(shots / "narrow-top.png"))
            self.driver.execute_script("document.getElementById('set').scrollIntoView()")
            self.driver.save_screenshot(str(shots / "narrow-set.png"))
        finally:
            self.driver.set_window_size(1000, 900)


class RealFolderTest(unittest.TestCase):
    """A real folder on disk, in a browser that refuses every permission prompt."""
    PAGE = None
    WORK = None

    def test_permission_refused_for_a_real_folder_changes_nothing(self):
        folder = self.WORK / "real folder"
        shutil.rmtree(folder, ignore_errors=True)
        files = make_folder(folder, 12, random.Random(50))
        driver = browser.start(self.WORK / "refused", extra_arguments=["--deny-permission-prompts"])
        try:
            driver.get(self.PAGE.as_uri())
            WebDriverWait(driver, WAIT).until(lambda d: d.execute_script("return document.body.dataset.ready"))
            self.assertTrue(driver.find_element(By.ID, "in-place").is_displayed())
            # The folder, dropped on the page, answers the picker: a real handle, readable only.
            driver.execute_script("""
                window.dropped = null;
                window.addEventListener('drop', (event) => {
                  event.preventDefault();
                  event.stopPropagation();  // not for the page's own drop, which makes a zip
                  window.dropped = event.dataTransfer.items[0].getAsFileSystemHandle();
                }, true);
                window.showDirectoryPicker = () => window.dropped;""")
            for kind in ["dragEnter", "dragOver", "drop"]:
                driver.execute_cdp_cmd("Input.dispatchDragEvent", {
                    "type": kind, "x": 200, "y": 200,
                    "data": {"items": [], "files": [str(folder)], "dragOperationsMask": 1}})
            driver.find_element(By.ID, "in-place").click()
            message = driver.find_element(By.ID, "set-message")
            WebDriverWait(driver, WAIT).until(lambda d: "not allowed" in message.text)
            self.assertEqual(message.text, "The browser was not allowed to change files in real folder, so it is not "
                                           "opened in place. Choose a folder instead to get a zip.")
            self.assertEqual(driver.find_elements(By.CSS_SELECTOR, "#list > li"), [])
            self.assertEqual({path: (folder / path).read_bytes() for path in files},
                             {path: data for path, (data, _) in files.items()})
            self.assertEqual(browser.console_errors(driver), [])
        finally:
            driver.quit()

    def test_without_the_api_the_page_offers_only_the_zip(self):
        driver = browser.start(self.WORK / "no-api")
        try:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                   {"source": "delete Window.prototype.showDirectoryPicker; delete window.showDirectoryPicker;"})
            driver.get(self.PAGE.as_uri())
            WebDriverWait(driver, WAIT).until(lambda d: d.execute_script("return document.body.dataset.ready"))
            self.assertFalse(driver.find_element(By.ID, "in-place").is_displayed())
            self.assertFalse(driver.find_element(By.ID, "in-place-note").is_displayed())
            folder = self.WORK / "zip folder"
            shutil.rmtree(folder, ignore_errors=True)
            make_folder(folder, 4, random.Random(51))
            driver.find_element(By.ID, "folder").send_keys(str(folder))
            WebDriverWait(driver, WAIT).until(lambda d: d.execute_script("return document.body.dataset.checked") == "true"
                                              and d.find_elements(By.CSS_SELECTOR, "#list > li[data-state]"))
            self.assertEqual(driver.find_element(By.ID, "set-mode").text, "Make all plain and Make all encoded offer one "
                                                                          "zip to download; no file on this computer is changed.")
        finally:
            driver.quit()
