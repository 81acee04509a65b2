#!/usr/bin/env bash
# Refuses when the work tree holds catalog files that a build from SNAPSHOT
# (a commit: HEAD, or the stash commit of scripts/deb.sh) would not see:
# files under catalog/ that git does not track, and tracked ones that differ
# from the snapshot or are gone. A build from the snapshot would otherwise
# lack a new edition's PO file, or ship other texts than the work tree's.
# Names each file and what to do; prints nothing when all is in.
#
#   scripts/catalog_in_snapshot.sh WHO SNAPSHOT    (WHO prefixes the messages)
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/catalog_in_snapshot.sh WHO SNAPSHOT" >&2
  exit 2
fi
who=$1 snapshot=$2
cd "$(dirname "$0")/.."
git rev-parse --verify --quiet "$snapshot^{commit}" >/dev/null ||
  { echo "$who: error: $snapshot is not a commit of this repository" >&2; exit 1; }
# Untracked files, and ignored ones of the kinds the build reads (a PO file
# is never meant to be ignored; an editor's fr.po~ is).
untracked=$( (git ls-files --others --exclude-standard -- catalog
              git ls-files --others --ignored --exclude-standard -- 'catalog/*.po' 'catalog/*.pot' 'catalog/*.txt') |
            LC_ALL=C sort -u)
changed=$(git diff --name-only --no-renames "$snapshot" -- catalog | LC_ALL=C sort -u)
[ -z "$untracked$changed" ] && exit 0
while IFS= read -r file; do
  [ -n "$file" ] && echo "$who: error: $file is not committed; the build reads the committed tree, so add it: git add $file && git commit" >&2
done <<<"$untracked"
while IFS= read -r file; do
  [ -n "$file" ] && echo "$who: error: $file differs from the tree being built ($snapshot); commit the change (git commit $file) or undo it" >&2
done <<<"$changed"
exit 1
