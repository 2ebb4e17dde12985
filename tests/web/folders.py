"""What the web page's tests give the page: the byte rule written out independently of
the page, and game-like folders of texts in every state."""
import pathlib

FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures"
BINARY_SAMPLES = pathlib.Path(__file__).resolve().parents[1] / "support" / "binary-samples"


def substitute(data):
    """The byte rule, written out independently of the page as the tests' reference."""
    table = bytearray(range(256))
    for b in range(0xB0, 0xC0):
        table[b] = 0x16F - b
    for b in range(ord("a"), ord("z") + 1):
        table[b] = 0xDB - b
    for b in range(ord("A"), ord("Z") + 1):
        table[b] = 0x9B - b
    return bytes(data).translate(bytes(table))


def korean_lines():
    return (FIXTURES / "korean.txt").read_text(encoding="utf-8").splitlines()


def make_folder(root, count, rng):
    """A game-like folder of count files in nested folders: Korean texts plain (code page
    949) and encoded, English texts, files that converting does not change, files too
    short to tell, a UTF-8 text and a binary one. Returns {path below root: (bytes, state)}."""
    lines = korean_lines()
    english = ["The innkeeper greets the traveller and offers a warm room for the night.",
               "Beware of the northern forest: strange sounds are heard there after dark."]
    kinds = [
        ("plain", lambda: "\r\n".join(rng.sample(lines, 8)).encode("cp949")),
        ("encoded", lambda: substitute("\r\n".join(rng.sample(lines, 8)).encode("cp949"))),
        ("plain", lambda: ("\n".join(english * 4)).encode()),
        ("encoded", lambda: substitute("\n".join(english * 4).encode())),
        ("same", lambda: b"1000 2000 3000\r\n" * rng.randint(1, 5)),
        ("unsure", lambda: rng.choice([b"Xq", b"zz", b"Q"])),
    ]
    folder = {}
    for number in range(count):
        state, make = kinds[number % len(kinds)]
        depth = number % 4
        path = "/".join(["text", "quest", "act 3", "겨울"][:depth] + [f"file-{number:03}.txt"])
        folder[path] = (make(), state)
    folder["이름/대화.txt"] = ("\n".join(lines).encode("utf-8"), "plain")  # UTF-8: marked, still plain
    folder["images/icon.png"] = ((BINARY_SAMPLES / "image.png").read_bytes(), "binary")
    for path, (data, _) in folder.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_bytes(data)
    return folder


def in_state(data, state, wanted):
    """The bytes a zip of the wanted state holds for a file of the given state."""
    return substitute(data) if state in ("plain", "encoded") and state != wanted else data
