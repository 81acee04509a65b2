#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/ from the catalogs and the test
fixtures. Run it again when they change; the fuzzers only read the result.

  fuzz_po_rules        the sparse-tables fixture, and each catalog's
                       header with a few of its entries (the keys with
                       numbered forms, break marks and exceptions); the
                       malformed and good masters and editions of
                       tests/fixtures/ are read from there by scripts/fuzz.sh
  fuzz_numbered_forms  every English text that holds a directive
  fuzz_lookup          call sequences (layout in fuzz_lookup.cpp) on the
                       edge cases of every module
  fuzz_version_block   a version block laid out as a module's, and a bare one
  fuzz_elf_file        the smallest ELF shared library that carries one
  fuzz_pe_file         the smallest PE DLL that carries one as RT_VERSION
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


def master_texts():
    """The master's English texts by key, as written in it (escapes kept)."""
    text = (root / "catalog" / "messages.pot").read_text(encoding="utf-8")
    texts = {}
    for block in entries(text):
        key = key_of(block)
        m = re.search(r'msgid ((?:"(?:[^"\\]|\\.)*"\s*)+)msgstr', "".join(block))
        if key is not None and m is not None:
            texts[key] = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1)))
    return texts


def fresh(name):
    d = corpus / name
    shutil.rmtree(d, ignore_errors=True)
    d.mkdir(parents=True)
    return d


def po_rules():
    d = fresh("fuzz_po_rules")
    fixtures = root / "tests" / "fixtures"
    shutil.copy(fixtures / "sparse_tables.pot", d / "fixture_sparse_tables.pot")
    # The catalogs, not an editor's backups (fr.po~) beside them.
    for f in sorted((root / "catalog").glob("*.po")) + [root / "catalog" / "messages.pot"]:
        (d / f"catalog_{f.name}").write_text(excerpt(f), encoding="utf-8")
    # Faults of line ends, comments and headers that editors produce, on
    # key 3 (one %s) with the master's wording.
    header = 'msgid ""\nmsgstr ""\n"Language: fr\\n"\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
    entry = f'msgctxt "1090:3"\nmsgid "{master_texts()[3]}"\nmsgstr "Erreur CLI : %s"\n'
    reader = {
        "lone_cr": header + "#. note\r" + entry.replace("\n", "\r"),
        "crlf": (header + entry).replace("\n", "\r\n"),
        "flag_inside_entry": header + entry.replace('msgid', '#, fuzzy\nmsgid', 1),
        "obsolete_fuzzy": header + '#, fuzzy\n#~ msgid "a"\n#~ msgstr "b"\n\n' + entry,
        "byte_order_mark": "\ufeff" + header + entry,
        "charset_case": header.replace("UTF-8", "utf-8") + entry,
        "charset_suffix": header.replace("UTF-8", "UTF-8x") + entry,
        "stray_percents": header + entry.replace("Erreur", "%" * 300),
        # More errors than are shown, each quoting a line break.
        "capped_report_with_control_bytes": header + "".join(
            f'msgctxt "bad\\n{i}"\nmsgid "x"\nmsgstr "y"\n\n' for i in range(120)),
    }
    for name, text in reader.items():
        (d / f"reader_{name}.po").write_bytes(text.encode("utf-8"))


def numbered_forms():
    d = fresh("fuzz_numbered_forms")
    for key, english in sorted(master_texts().items()):
        if "%" in english:
            (d / f"key_{key:03}").write_bytes(english.encode("ascii"))
    # Texts the master once accepted though no edition could number them.
    regressions = {"star_beside_argument": "#%s%*s", "bare_one_then_underscore": "%s %s %1_",
                   "hundred_arguments": "%s" * 100}
    for name, text in regressions.items():
        (d / f"regression_{name}").write_bytes(text.encode("ascii"))


def lookup():
    d = fresh("fuzz_lookup")
    # The released editions, the modules the target loads (a pseudo edition,
    # "pseudo" among a line's exceptions, is not among them).
    locales = [l.split("|")[0].strip() for l in (root / "catalog" / "editions.txt").read_text().splitlines()
               if re.match(r"^[a-z][a-z]\s*\|", l)
               and not re.search(r"(^|\s)pseudo(\s|$)", (l.split("|") + [""] * 6)[5])]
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


def version_node(key, value=b"", text=False, children=()):
    """One VS_VERSION_INFO node: wLength, wValueLength, wType, key, value, children."""
    body = key.encode("utf-16-le") + b"\0\0"
    body += b"\0" * (-(6 + len(body)) % 4) + value
    for child in children:
        body += b"\0" * (-(6 + len(body)) % 4) + child
    value_length = len(value) // 2 if text else len(value)
    return struct.pack("<HHH", 6 + len(body), value_length, 1 if text else 0) + body


def version_string(key, value, slot):
    return version_node(key, value.encode("utf-16-le").ljust(2 * slot, b"\0"), text=True)


def version_block():
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x10000, 1000 << 16 | 1, 0x6B257FE7, 1000 << 16 | 1,
                        0, 0, 0, 4, 1, 0, 0, 0)
    strings = [version_string("CompanyName", "Maker", 6), version_string("FileVersion", "1000.01.27429.32743", 25),
               version_string("InternalName", "qzlex731en", 25)]
    table = version_node("040904e4", text=True, children=strings)
    var = version_node("VarFileInfo", text=True, children=[version_node("Translation", b"\0\0\0\0")])
    return version_node("VS_VERSION_INFO", fixed, children=[version_node("StringFileInfo", text=True, children=[table]), var])


def elf_module(block):
    """ELF header, one PT_LOAD over the headers, sections: null, .qzversion, .shstrtab."""
    names = b"\0.qzversion\0.shstrtab\0"
    block_at = 64 + 56
    names_at = block_at + len(block)
    shoff = (names_at + len(names) + 7) & ~7
    header = b"\x7fELF" + bytes([2, 1, 1, 0]) + b"\0" * 8
    header += struct.pack("<HHIQQQIHHHHHH", 3, 62, 1, 0, 64, shoff, 0, 64, 56, 1, 64, 3, 2)
    load = struct.pack("<IIQQQQQQ", 1, 4, 0, 0, 0, block_at, block_at, 0x1000)
    sections = b"\0" * 64
    sections += struct.pack("<IIQQQQIIQQ", 1, 1, 0, 0, block_at, len(block), 0, 0, 1, 0)
    sections += struct.pack("<IIQQQQIIQQ", 12, 3, 0, 0, names_at, len(names), 0, 0, 1, 0)
    body = header + load + block + names
    return body + b"\0" * (shoff - len(body)) + sections


def pe_dll(block):
    """The layout of tests/support/pe_image.h: headers, .rsrc at 0x200, RT_VERSION 1 in 1033."""
    rva, raw_at, block_at = 0x1000, 0x200, 0x58
    size = block_at + len(block)
    raw_size = (size + 0x1FF) & ~0x1FF
    f = bytearray(raw_at + raw_size)
    f[0:2] = b"MZ"
    struct.pack_into("<I", f, 0x3C, 0x40)
    f[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HH12xHH", f, 0x44, 0x8664, 1, 0xF0, 0x2022)
    struct.pack_into("<H", f, 0x58, 0x20B)
    struct.pack_into("<I", f, 0x58 + 108, 16)
    struct.pack_into("<II", f, 0x58 + 112 + 16, rva, size)
    struct.pack_into("<8sIIII", f, 0x148, b".rsrc", size, rva, raw_size, raw_at)
    for level, (ident, target) in enumerate([(16, 0x80000018), (1, 0x80000030), (0x409, 0x48)]):
        struct.pack_into("<HII", f, raw_at + level * 0x18 + 14, 1, ident, target)
    struct.pack_into("<II", f, raw_at + 0x48, rva + block_at, len(block))
    f[raw_at + block_at:raw_at + size] = block
    return bytes(f)


def binaries():
    block = version_block()
    fresh("fuzz_version_block")
    (corpus / "fuzz_version_block" / "module_block").write_bytes(block)
    (corpus / "fuzz_version_block" / "bare_root").write_bytes(version_node("VS_VERSION_INFO", block[40:92]))
    fresh("fuzz_elf_file")
    (corpus / "fuzz_elf_file" / "module").write_bytes(elf_module(block))
    fresh("fuzz_pe_file")
    (corpus / "fuzz_pe_file" / "dll").write_bytes(pe_dll(block))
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


def text_notation():
    # Hand-made texts for the kit's reader and renderer (see
    # fuzz/fuzz_text_notation.cpp for how the target reads its input).
    d = fresh("fuzz_text_notation")
    seeds = {
        "bad": b'I100% %q %#0s %#1*#2s %.s',
        "key_001": b'\x01%s table does not exist: %31b.%.31s',
        "key_026": b'\nUnable to set isolation level to %@*s.%n %s.',
        "key_026_numbered": b'\x13Unable to set isolation level to %@#1*#2s.%n %#3s.',
        "key_045_numbered": b'7Character data truncation before insert/load on ZAL variable name %#1,8b/table column %#2,.31s',
        "key_086": b'.Internal error: %1 Unsupported engine function: %s',
        "key_111_numbered": b'\x1c%#1s%n Using data file: %#2s%n Using log file:  %#3s%n Results for bulk load operation:%n %#4,@ld rows loaded.%n %#5,@ld rows skipped.%n %#6,@ld rows rejected.%n %#7,@ld rows deleted as duplicates.%n %#8,@ld rows committed.%n',
        "key_124_zh": b'%%3z\xe5\x87\xba\xe9\x94\x99\xe7\x9a\x84\xe8\xa1\x8c\xe5\xb7\xb2\xe5\x82\xa8\xe5\xad\x98\xe5\x9c\xa8\xe5\xbc\x82\xe5\xb8\xb8\xe9\x94\x99\xe8\xaf\xaf\xe8\xa1\xa8\xe2\x80\x9c%*s\xe2\x80\x9d%w\xe4\xb8\xad\xe3\x80\x82',
        "reordered": b'@%#3s %@#1*#2s %#2,@ll',
    }
    for name, data in seeds.items():
        (d / name).write_bytes(data)


po_rules()
numbered_forms()
lookup()
binaries()
editions()
text_notation()
