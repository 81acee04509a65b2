#!/usr/bin/env bash
# The documents name the editions through catalog/editions.txt, not in a
# list of their own that a new edition would leave stale: any list of
# locales written as one (`ja en pl ...`) in the README, the release notes
# or the Debian control file must be the table's, in its order, and any
# count of modules, DLLs or editions written as a word must be its count.
#   edition_lists_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
editions=$(cmake -DEDITIONS="$source_dir/catalog/editions.txt" -DKIND=released -P "$source_dir/cmake/EditionTable.cmake" 2>&1 | tr '\n' ' ')
editions=${editions% }
count=$(wc -w <<<"$editions")
numbers=(zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen
  seventeen eighteen nineteen twenty)
status=0
for file in README.md NEWS.md debian/control; do
  while IFS= read -r list; do
    [ -z "$list" ] && continue
    [ "${list//\`/}" = "$editions" ] ||
      { echo "FAIL: $file lists the editions as $list; the table's are \`$editions\` (or name catalog/editions.txt)"; status=1; }
  done < <(grep -oE '`([a-z]{2} ){2,}[a-z]{2}`' "$source_dir/$file" || true)
  while IFS= read -r phrase; do
    [ -z "$phrase" ] && continue
    word=$(tr 'A-Z' 'a-z' <<<"${phrase%% *}")
    [ "$word" = "${numbers[$count]:-}" ] ||
      { echo "FAIL: $file says \"$phrase\"; the table has $count editions"; status=1; }
  done < <(grep -oiE "\b(two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty) (locale )?(modules|editions|DLLs|deliverables)\b" "$source_dir/$file" || true)
done
exit $status
