#!/usr/bin/env python3
"""The catalog compiler's reader against gettext's, on a sample of random
mutations of the shipped catalogs (escapes, flags, entries with two or more
flag lines, comment kinds and places, obsolete and repeated entries, line
ends, split strings, flipped bytes).
Each mutant goes through `qzcc build`, `qzcat check` and msgcat, msgattrib
and msgexec, under the rule of tests/gettext_differential_test.cpp: a file
gettext refuses, qzcc refuses; qzcc refuses with every error located as
FILE:LINE:COLUMN (qzcat check alike), or stores for every key the text
gettext reads. A mutant that breaks the rule is kept in the work folder.

  fuzz/gettext_differential.py [--runs N] [--seed S] [--build DIR] [--work DIR]
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(__file__).resolve().parent.parent
catalogs = root / "catalog"


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def gettext_reading(po, scratch):
    """(refused, messages, {msgctxt: (msgid, msgstr)}) as gettext reads `po`."""
    said = b""
    refused = False
    r = run(["msgcat", "-o", os.devnull, po])
    if r.returncode:
        refused, said = True, said + r.stderr
    if os.path.exists(scratch):
        os.remove(scratch)
    r = run(["msgattrib", "--no-fuzzy", "--no-obsolete", "-o", scratch, po])
    if r.returncode:
        return True, said + r.stderr, {}
    entries = {}
    if os.path.exists(scratch):
        print_entry = 'printf "%s\\000%s\\000" "$MSGEXEC_MSGCTXT" "$MSGEXEC_MSGID"; cat; printf "\\000"'
        r = run(["msgexec", "-i", scratch, "sh", "-c", print_entry])
        if r.returncode:
            return True, said + r.stderr, {}
        fields = r.stdout.split(b"\0")[:-1]
        for i in range(0, len(fields) - 2, 3):
            if fields[i + 1]:
                entries[fields[i]] = (fields[i + 1], fields[i + 2])
    return refused, said, entries


def stored_texts(tables):
    texts = {}
    for m in re.finditer(rb'constexpr char text_1090_(\d+)\[\] = "(.*)";', tables.read_bytes()):
        literal, out, i = m.group(2), bytearray(), 0
        while i < len(literal):
            if literal[i] == 0x5C and literal[i + 1] in b'"\\':
                out.append(literal[i + 1])
                i += 2
            elif literal[i] == 0x5C:
                out.append(int(literal[i + 1:i + 4], 8) & 0xFF)
                i += 4
            else:
                out.append(literal[i])
                i += 1
        texts[int(m.group(1))] = bytes(out)
    return texts


# --- Mutations ------------------------------------------------------------------

ESCAPES = [b"\\x41", b"\\x4142", b"\\x25", b"\\x2573", b"\\xc3\\xa9", b"\\xc3", b"\\xff", b"\\x00", b"\\x04", b"\\x14",
           b"\\101", b"\\1012", b"\\0", b"\\7", b"\\400", b"\\'", b"\\?", b"\\e", b"\\u00e9", b"\\n", b"\\t", b"\\\\",
           b'\\"', b"\\x", b"\\", b"\\8", b"\\ "]
# Flag lines gettext reads as such, and lines that only look like one.
FLAG_LINES = [b"#, fuzzy", b"#, fuzzy c-format", b"#, c-format fuzzy", b"#, range: 0..10 fuzzy", b"#, fuzzy\v",
              b"#,\ffuzzy", b"#! fuzzy", b"#, range: fuzzy", b"#, Fuzzy", b"#,fuzzy", b"#, no-wrap,fuzzy", b"#, c-format",
              b"#,", b"#! x", b"#!", b"#, range: 1..2", b"  #, c-format", b"\t#, fuzzy"]
FLAGS = FLAG_LINES + [b"#~ #, fuzzy", b"#~, fuzzy", b"#, fuzzy\\", b"# , fuzzy"]
COMMENTS = [b"# note", b"#. note", b"#: src/x.c:1", b'#| msgid "old"', b'#| msgctxt "1090:1"', b"#|", b"#~", b"# note \\",
            b"#\\", b'#~ msgid "gone"', b'#~ msgstr "parti"', b"#\t~", b"#~|"]



def flag_lines(text, rng):
    """Two or more flag lines above one entry (the header, a live or an
    obsolete one), among its other comments, in any order."""
    blocks = text.split(b"\n\n")
    i = rng.randrange(len(blocks) + 1)
    if i == len(blocks):  # an obsolete entry of its own at the end
        blocks.append(b'#~ msgid "gone"\n#~ msgstr "parti"')
    lines = blocks[i].split(b"\n")
    keyword = next((n for n, l in enumerate(lines) if l.startswith((b"msgctxt", b"msgid", b"#~ msg", b"#|"))), len(lines))
    comments = lines[:keyword]
    for _ in range(rng.randrange(2, 4)):
        comments.insert(rng.randrange(len(comments) + 1), rng.choice(FLAG_LINES))
    if rng.random() < 0.3:
        comments.insert(rng.randrange(len(comments) + 1), rng.choice([b"# note", b"#. note", b"#: src/x.c:1", b""]))
    blocks[i] = b"\n".join(comments + lines[keyword:])
    return b"\n\n".join(blocks)


def mutate(text, rng):
    lines = text.split(b"\n")
    kind = rng.randrange(9)
    if kind == 8:
        return flag_lines(text, rng)
    if kind == 0:  # an escape where a string's bytes are
        quotes = [i for i, c in enumerate(text) if c == 0x22]
        at = rng.choice(quotes) + rng.randrange(0, 8)
        return text[:at] + rng.choice(ESCAPES) + text[at:]
    if kind == 1:  # a flag line above some entry, or inside one
        i = rng.randrange(len(lines))
        return b"\n".join(lines[:i] + [rng.choice(FLAGS)] + lines[i:])
    if kind == 2:  # a comment or #~ / #| line anywhere
        i = rng.randrange(len(lines))
        return b"\n".join(lines[:i] + [rng.choice(COMMENTS)] + lines[i:])
    if kind == 3:  # an entry again, live or obsolete
        blocks = text.split(b"\n\n")
        b = rng.choice(blocks[1:])
        if rng.random() < 0.5:
            b = b"\n".join(l if l.startswith(b"#") else b"#~ " + l for l in b.split(b"\n"))
        return text + b"\n\n" + b + b"\n"
    if kind == 4:  # other line ends in a stretch
        start = rng.randrange(len(text))
        end = min(len(text), start + rng.randrange(1, 400))
        end_of_line = rng.choice([b"\r", b"\r\n"])
        return text[:start] + text[start:end].replace(b"\n", end_of_line) + text[end:]
    if kind == 5:  # a string split in two, perhaps inside an escape
        quotes = [i for i, c in enumerate(text) if c == 0x22]
        at = rng.choice(quotes) + rng.randrange(1, 12)
        return text[:at] + b'"\n"' + text[at:]
    if kind == 6:  # a byte changed
        at = rng.randrange(len(text))
        return text[:at] + bytes([rng.choice(b'\\"#~|\r\n\t \x00\x04\xff\xc3')]) + text[at + 1:]
    # a backslash at the end of a line
    i = rng.randrange(len(lines))
    lines[i] += b"\\"
    return b"\n".join(lines)


# --- The rule -------------------------------------------------------------------


def check(qzcc, qzcat, po, locale, work, english):
    tables = work / "tables.cpp"
    if tables.exists():
        tables.unlink()
    built = run([qzcc, "build", "--master", str(catalogs / "messages.pot"), "--editions", str(catalogs / "editions.txt"),
                 "--locale", locale, "--po", str(po), "--output", str(tables)])
    refused, said, entries = gettext_reading(str(po), str(work / "kept.po"))
    faults = []
    if built.returncode not in (0, 1):
        return [f"qzcc ended with {built.returncode}"]
    if refused and built.returncode == 0:
        faults.append("gettext refuses the file, qzcc built it: " + said.decode(errors="replace")[:300])
    if built.returncode == 1:
        errors = [l for l in built.stderr.decode(errors="replace").splitlines() if " error: " in l]
        if not errors:
            faults.append("refused without an error line")
        faults += ["not located: " + e for e in errors if not re.match(re.escape(str(po)) + r":\d+:\d+: error: ", e)]
        checked = run([qzcat, "check", str(po)])
        if checked.returncode != 1 or [l for l in checked.stderr.decode(errors="replace").splitlines() if " error: " in l] != errors:
            faults.append("qzcat check does not say what qzcc build says")
        return faults
    stored = stored_texts(tables)
    for key in range(1, 168):
        context = b"1090:%d" % key
        want = english[context][0]
        if context in entries:
            if entries[context][0] != want:
                faults.append(f"key {key}: built from an entry whose msgid is not the master's")
            if entries[context][1]:
                want = entries[context][1]
        if stored.get(key) != want:
            faults.append(f"key {key}: qzcc stores {stored.get(key)!r}, gettext reads {want!r}")
    return faults


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--runs", type=int, default=200)
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--build", default=str(root / "build" / "dev"))
    p.add_argument("--work", default=None)
    a = p.parse_args()
    seed = a.seed if a.seed is not None else random.randrange(1 << 32)
    rng = random.Random(seed)
    qzcc, qzcat = str(Path(a.build) / "bin" / "qzcc"), str(Path(a.build) / "bin" / "qzcat")
    work = Path(a.work or tempfile.mkdtemp(prefix="qzlex-differential-"))
    work.mkdir(parents=True, exist_ok=True)
    english = gettext_reading(str(catalogs / "messages.pot"), str(work / "master_kept.pot"))[2]
    sources = {f.stem: f.read_bytes() for f in sorted(catalogs.glob("*.po"))}
    kept = 0
    counts = {"refused": 0, "built": 0}
    for n in range(a.runs):
        locale = rng.choice(sorted(sources))
        text = sources[locale]
        for _ in range(rng.randrange(1, 4)):
            text = mutate(text, rng)
        po = work / locale / f"{locale}.po"
        po.parent.mkdir(exist_ok=True)
        po.write_bytes(text)
        faults = check(qzcc, qzcat, po, locale, work, english)
        counts["refused" if (work / "tables.cpp").exists() is False else "built"] += 1
        if faults:
            kept += 1
            failed = work / "failures" / f"{n}-{locale}.po"
            failed.parent.mkdir(exist_ok=True)
            failed.write_bytes(text)
            print(f"gettext_differential: mutant {n} ({failed}):\n  " + "\n  ".join(faults[:5]), file=sys.stderr)
    print(f"gettext_differential: seed {seed}, {a.runs} mutants: {counts['built']} built, "
          f"{counts['refused']} refused, {kept} breaking the rule")
    if kept == 0 and a.work is None:
        shutil.rmtree(work)
    return 1 if kept else 0


if __name__ == "__main__":
    sys.exit(main())
