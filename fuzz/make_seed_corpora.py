#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/ from the catalogs and the test
fixtures. Run it again when they change; the fuzzers only read the result.

  fuzz_po_rules        the malformed and good fixtures, and each catalog's
                       header with a few of its entries (the keys with
                       numbered forms, break marks and exceptions)
  fuzz_numbered_forms  every English text that holds a directive
  fuzz_lookup          call sequences (layout in fuzz_lookup.cpp) on the
                       edge cases of every module
  fuzz_editions        the edition table, and variants of its lines that
                       were once misread
"""
import re
import shutil
import struct
from pathlib import Path

root = Path(__file__).resolve().parent.parent
corpus = root / "fuzz" / "corpus"

# Keys whose texts exercise the rules: numbered forms, the star forms,
# break marks (also between katakana), the single-line and the translated
# options exceptions, %1 and the class prefixes.
excerpt_keys = {1, 21, 26, 45, 85, 86, 100, 111, 114, 123, 124, 167}


def entries(text):
    """(first line index, lines) of each entry after the header."""
    blocks, current = [], []
    for line in text.splitlines(keepends=True):
        if line.strip() == "":
            if current:
                blocks.append(current)
            current = []
        else:
            current.append(line)
    if current:
        blocks.append(current)
    return blocks


def key_of(block):
    for line in block:
        m = re.match(r'msgctxt "1090:(\d+)"', line)
        if m:
            return int(m.group(1))
    return None


def excerpt(path):
    blocks = entries(path.read_text(encoding="utf-8"))
    header = next(b for b in blocks if any(l.startswith('msgid ""') for l in b) and key_of(b) is None)
    header = [l for l in header if not l.startswith("#")]
    kept = [b for b in blocks if key_of(b) in excerpt_keys]
    return "".join(header) + "".join("\n" + "".join(b) for b in kept)


def fresh(name):
    d = corpus / name
    shutil.rmtree(d, ignore_errors=True)
    d.mkdir(parents=True)
    return d


def po_rules():
    d = fresh("fuzz_po_rules")
    fixtures = root / "tests" / "fixtures"
    for f in sorted(fixtures.glob("*/*.po*")) + [fixtures / "sparse_tables.pot"]:
        prefix = f.parent.name if f.parent != fixtures else "fixture"
        shutil.copy(f, d / f"{prefix}_{f.name}")
    for f in sorted((root / "catalog").glob("*.po*")):
        (d / f"catalog_{f.name}").write_text(excerpt(f), encoding="utf-8")
    # Faults of line ends, comments and headers that editors produce.
    header = 'msgid ""\nmsgstr ""\n"Language: fr\\n"\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
    entry = 'msgctxt "1090:3"\nmsgid "CLI error trying to establish connection: %s"\nmsgstr "Erreur CLI : %s"\n'
    reader = {
        "lone_cr": header + "#. note\r" + entry.replace("\n", "\r"),
        "crlf": (header + entry).replace("\n", "\r\n"),
        "flag_inside_entry": header + entry.replace('msgid', '#, fuzzy\nmsgid', 1),
        "obsolete_fuzzy": header + '#, fuzzy\n#~ msgid "a"\n#~ msgstr "b"\n\n' + entry,
        "byte_order_mark": "\ufeff" + header + entry,
        "charset_case": header.replace("UTF-8", "utf-8") + entry,
        "charset_suffix": header.replace("UTF-8", "UTF-8x") + entry,
        "stray_percents": header + entry.replace("Erreur", "%" * 300),
    }
    for name, text in reader.items():
        (d / f"reader_{name}.po").write_bytes(text.encode("utf-8"))


def numbered_forms():
    d = fresh("fuzz_numbered_forms")
    text = (root / "catalog" / "messages.pot").read_text(encoding="utf-8")
    for block in entries(text):
        key = key_of(block)
        joined = "".join(block)
        m = re.search(r'msgid ((?:"(?:[^"\\]|\\.)*"\s*)+)msgstr', joined)
        if key is None or m is None:
            continue
        english = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1)))
        if "%" in english:
            (d / f"key_{key:03}").write_bytes(english.encode("ascii"))
    # Texts the master once accepted though no edition could number them.
    regressions = {"star_beside_argument": "#%s%*s", "bare_one_then_underscore": "%s %s %1_",
                   "hundred_arguments": "%s" * 100}
    for name, text in regressions.items():
        (d / f"regression_{name}").write_bytes(text.encode("ascii"))


def lookup():
    d = fresh("fuzz_lookup")
    locales = [l.split("|")[0].strip() for l in (root / "catalog" / "editions.txt").read_text().splitlines()
               if re.match(r"^[a-z][a-z]\s*\|", l)]
    modules = ["fixture"] + locales

    def get(module, set_, key, null=False, second=False):
        op = (2 if null else 0) | (4 if second else 0)  # set and key as i32
        return struct.pack("<BBii", module, op, set_, key)

    def has(module, set_, null=False):
        return struct.pack("<BBi", module, 1 | (2 if null else 0), set_)

    for index, name in enumerate(modules):
        calls = [get(index, 1090, 1), get(index, 1090, 167), get(index, 1090, 0), get(index, 1090, 168),
                 get(index, 1090, 65537), get(index, 1090, -1), get(index, 1090, 80, second=True)]
        calls += [get(index, s, 1) for s in (1089, 0, 1091, -1)]
        calls += [has(index, s) for s in (1090, 1089, 0, 1091, -1)]
        calls += [get(index, 1090, 1, null=True), has(index, 1090, null=True)]
        if name == "fixture":
            calls += [get(index, 0, 0), get(index, 7, 3), get(index, 7, 32767), get(index, 7, 32767 + 65536),
                      get(index, 1090, 5), get(index, 1090, 9), get(index, 1090, 200), has(index, 7)]
        (d / f"edges_{name}").write_bytes(b"".join(calls))


def editions():
    d = fresh("fuzz_editions")
    table = (root / "catalog" / "editions.txt").read_bytes()
    (d / "editions.txt").write_bytes(table)
    (d / "editions_crlf.txt").write_bytes(table.replace(b"\n", b"\r\n"))
    lines = {
        "blank_before_locale": "  fr | French | \u00e0 | | |\n",
        "bad_code_points": "fr | French | U+ZZZZ U+ U+D800 U+110000 U+99999999999 | | |\n",
        "bad_keys": "fr | French | | | 0 168 -1 99999999999 1x | single-line translated-options 21\n",
        "exceptions": "zt | Chinese | cjk | U+3001 | 79 85 | katakana-breaks 85 po-language zh_TW single-line 21\n",
        "columns": "fr | French | | | | | extra\nFr | French\nfr\n\ufeffen | English\n",
    }
    for name, text in lines.items():
        (d / name).write_bytes(text.encode("utf-8"))


po_rules()
numbered_forms()
lookup()
editions()
