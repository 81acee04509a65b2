#!/usr/bin/env bash
# check_po_in_sync.sh against the translator's gettext cycle: a catalog is
# in sync after whichever `msgmerge --update` a translator runs and after
# the README's new-edition steps (msginit, a msgstr typed on one long line),
# and out of sync, with the one command to run, when the template moved on.
#   po_in_sync_test.sh CATALOG_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
catalog=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
in_sync() { bash "$here/check_po_in_sync.sh" "$1" "$2" >"$work/out" 2>&1; }

cp "$catalog/messages.pot" "$work/messages.pot"
cp "$catalog/fr.po" "$work/fr.po"
in_sync "$work/messages.pot" "$work/fr.po" || fail "the French catalog as it stands: $(cat "$work/out")"

# The template changes key 3's English text, whatever it is.
awk 'changing && /^msgid "/ { sub(/^msgid "/, "msgid \"Changed: "); changing = 0 }
     $0 == "msgctxt \"1090:3\"" { changing = 1 } { print }' "$work/messages.pot" >"$work/changed.pot"
cmp -s "$work/messages.pot" "$work/changed.pot" && fail "the test could not change key 3 of the template"
if in_sync "$work/changed.pot" "$work/fr.po"; then
  fail "a catalog behind its template passes"
elif ! grep -qF "run: msgmerge --update $work/fr.po $work/changed.pot" "$work/out"; then
  fail "the message does not name the command: $(cat "$work/out")"
fi
for options in "" "--previous" "--no-fuzzy-matching" "--previous --backup=none"; do
  cp "$work/fr.po" "$work/merged.po"
  # shellcheck disable=SC2086
  msgmerge -q --update $options "$work/merged.po" "$work/changed.pot"
  in_sync "$work/changed.pot" "$work/merged.po" || fail "after msgmerge --update $options: $(cat "$work/out")"
done
grep -q '^#, fuzzy' "$work/merged.po" || fail "msgmerge left key 3 unflagged; the cases above proved nothing"

# A new edition: msginit, then a translation typed on one line.
msginit --no-translator -l nl -i "$work/messages.pot" -o "$work/nl.po" 2>/dev/null
in_sync "$work/messages.pot" "$work/nl.po" || fail "msginit's file: $(cat "$work/out")"
long="Het verbreken van de CLI-verbinding is mislukt, op een regel die langer is dan msgcat ze schrijft: %s"
awk -v text="$long" '$0 == "msgctxt \"1090:4\"" { pending = 1 }
     pending && $0 == "msgstr \"\"" { $0 = "msgstr \"" text "\""; pending = 0 } { print }' \
  "$work/nl.po" >"$work/nl-edited.po"
grep -qF "$long" "$work/nl-edited.po" || fail "the test could not translate key 4"
in_sync "$work/messages.pot" "$work/nl-edited.po" || fail "a msgstr on one long line: $(cat "$work/out")"

[ "$failures" -eq 0 ] && echo "po_in_sync: every case as expected"
exit "$((failures != 0))"
