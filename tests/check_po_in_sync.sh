#!/usr/bin/env bash
# A PO file is in sync with the template when `msgmerge --update FILE.po
# TEMPLATE` would change none of its entries: the same keys and English
# texts, the same extracted comments, the same fuzzy flags. How the lines
# are wrapped (a msgstr typed on one long line) and the previous texts that
# `--previous` keeps (#| lines) are a translator's editor's business, so
# both sides are compared after gettext has laid them out alike.
#   check_po_in_sync.sh TEMPLATE FILE.po
set -eu
if [ $# -ne 2 ]; then
  echo "usage: check_po_in_sync.sh TEMPLATE FILE.po" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
msgmerge -q --previous -o "$work/merged.po" "$2" "$1"
msgattrib --clear-previous --no-wrap -o "$work/file.po" "$2"
msgattrib --clear-previous --no-wrap -o "$work/merged-laid-out.po" "$work/merged.po"
if ! cmp -s "$work/file.po" "$work/merged-laid-out.po"; then
  echo "$2 is out of sync with $1; run: msgmerge --update $2 $1"
  diff "$work/file.po" "$work/merged-laid-out.po" | head -20
  exit 1
fi
