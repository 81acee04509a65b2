#!/usr/bin/env bash
# qzcc's memory on catalogs of 60 MB, each large in another way: many small
# entries, many continued strings, one long line of non-ASCII text, many
# comments, many obsolete entries. Prints the peak resident memory of each
# `qzcc build` (GNU time's figure) and its ratio to the file's size, and
# fails when one takes more than five times the file.
#
#   bench/catalog_memory.sh [BUILD_DIR]   (default build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
qzcc="$build/bin/qzcc"
[ -x "$qzcc" ] || { echo "catalog_memory: no $qzcc; build first (scripts/build.sh)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "catalog_memory: needs GNU time (/usr/bin/time; apt-get install time)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-catalog-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
work, size = sys.argv[1], 60_000_000
fr = open("catalog/fr.po", encoding="utf-8").read()
ja = open("catalog/ja.po", encoding="utf-8").read()

def grow(base, piece):
    parts, n, i = [base], len(base.encode()), 0
    while n < size:
        s = piece(i)
        parts.append(s)
        n += len(s.encode())
        i += 1
    return "".join(parts)

def write(name, locale, text):
    import os
    os.makedirs(f"{work}/{name}", exist_ok=True)
    open(f"{work}/{name}/{locale}.po", "w", encoding="utf-8").write(text)

write("many_entries", "fr", grow(fr, lambda i: f'\nmsgctxt "x{i}"\nmsgid "a"\nmsgstr "b"\n'))
write("tiny_entries", "fr", grow(fr, lambda i: f'msgid "{i}"\nmsgstr ""\n'))
key3 = 'msgstr "Erreur CLI lors de la tentative d\'établissement de la connexion : %s"'
lines = (size - len(fr)) // 5
write("continued_strings", "fr", fr.replace(key3, 'msgstr ""\n' + '"ab"\n' * lines + key3[7:]))
ja3 = 'msgstr "接続の確立中に CLI エラーが発生しました: %s"'
write("one_long_line", "ja", ja.replace(ja3, 'msgstr "' + "接続の確立中に" * (size // 21) + ja3[8:]))
write("comments", "fr", grow(fr, lambda i: "# " + "c" * 70 + "\n"))
write("obsolete_entries", "fr", grow(fr, lambda i: f'\n#~ msgctxt "1090:{i}"\n#~ msgid "gone"\n#~ msgstr "parti \\x41"\n'))
PY

status=0
printf '%-18s %10s %12s %7s  %s\n' catalog "MB" "peak MB" ratio outcome
for dir in "$work"/*/; do
  name=$(basename "$dir")
  po=$(ls "$dir"*.po)
  locale=$(basename "$po" .po)
  /usr/bin/time -f '%M' -o "$dir/time" "$qzcc" build --master catalog/messages.pot --editions catalog/editions.txt \
    --locale "$locale" --po "$po" --output "$dir/tables.cpp" >/dev/null 2>"$dir/log" && outcome=built || outcome="refused ($(tail -n 1 "$dir/log"))"
  peak_kib=$(tail -n 1 "$dir/time")
  bytes=$(stat -c %s "$po")
  ratio=$(awk -v p="$peak_kib" -v b="$bytes" 'BEGIN { printf "%.2f", p * 1024 / b }')
  printf '%-18s %10.1f %12.1f %6sx  %s\n' "$name" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" \
    "$(awk -v p="$peak_kib" 'BEGIN { print p * 1024 / 1e6 }')" "$ratio" "$outcome"
  if awk -v r="$ratio" 'BEGIN { exit !(r > 5) }'; then status=1; fi
done
[ "$status" -eq 0 ] || echo "catalog_memory: a catalog took more than five times its size" >&2
exit $status
