#!/usr/bin/env bash
# A PO file is in sync with the template when msgmerge would change nothing:
# same entries, same extracted comments, same layout.
#   check_po_in_sync.sh TEMPLATE FILE.po
set -eu
merged=$(mktemp)
trap 'rm -f "$merged" "$merged.c"' EXIT
msgmerge -q --no-fuzzy-matching -o "$merged" "$2" "$1"
msgcat -o "$merged.c" "$merged"
if ! cmp -s "$merged.c" "$2"; then
  echo "$2 is out of sync with $1; run: msgmerge --update --no-fuzzy-matching $2 $1 && msgcat -o $2 $2"
  diff "$2" "$merged.c" | head -20
  exit 1
fi
