#!/usr/bin/env bash
# Reads a built module with readelf and checks what no compiler flag can
# promise by itself: no library linked, no symbol left undefined, nothing
# run at load or unload, exactly the module's exports, and the control-flow
# protection marked for the module's processor.
#   check_module_artifact.sh READELF FILE SONAME EXPORT...
# READELF reads the module's own processor (a cross readelf for a cross build).
set -u
readelf=$1 file=$2 soname=$3
shift 3
status=0
fail() { echo "FAIL: $file: $*"; status=1; }

dynamic=$("$readelf" -d -W "$file") || { echo "FAIL: $readelf cannot read $file"; exit 1; }
sections=$("$readelf" -S -W "$file")
headers=$("$readelf" -l -W "$file")
symbols=$("$readelf" --dyn-syms -W "$file")
notes=$("$readelf" -n -W "$file")
machine=$("$readelf" -h -W "$file" | sed -n 's/^ *Machine: *//p')

grep -q '(NEEDED)' <<<"$dynamic" && fail "links libraries: $(grep '(NEEDED)' <<<"$dynamic")"
for tag in INIT FINI INIT_ARRAY FINI_ARRAY PREINIT_ARRAY TEXTREL; do
  grep -q "($tag)" <<<"$dynamic" && fail "has a $tag entry"
done
grep -qE '\.(init|fini|init_array|fini_array|preinit_array|ctors|dtors|tbss|tdata)\b' <<<"$sections" &&
  fail "has start-up, tear-down or thread-local sections"
grep -q 'INTERP' <<<"$headers" && fail "has an interpreter"
grep -q 'TLS' <<<"$headers" && fail "has thread-local storage"
grep -qE 'GNU_STACK.*RWE' <<<"$headers" && fail "asks for an executable stack"
grep -qF "Library soname: [$soname]" <<<"$dynamic" || fail "SONAME is not $soname"

undefined=$(awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" && $8 != "" {print $8}' <<<"$symbols")
[ -n "$undefined" ] && fail "undefined symbols: $undefined"

exported=$(awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && $8 != "" {print $8}' <<<"$symbols" | sed 's/@.*//' | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
[ "$exported" = "$expected" ] || fail "exports [$exported], expected [$expected]"

# No exception tables: nothing in a module throws or unwinds.
grep -q "\.gcc_except_table" <<<"$sections" && fail "has exception tables"

# Code of the module calls nothing outside it: no PLT at all.
grep -qE '\.plt' <<<"$sections" && fail "has a PLT"

# A host that enforces shadow stacks or branch targets keeps them only when
# every module it loads says it supports them.
case $machine in
  *X86-64*) features="x86 feature:" wanted="IBT SHSTK" ;;
  AArch64) features="AArch64 feature:" wanted="BTI PAC" ;;
  *) features="" wanted="" ;;
esac
if [ -n "$features" ]; then
  marked=$(grep -F "$features" <<<"$notes" | sed "s/.*$features//")
  [ -n "$marked" ] || fail "has no $features property note (control-flow protection)"
  for f in $wanted; do
    [ -z "$marked" ] || grep -qw "$f" <<<"$marked" || fail "property note lacks $f (has:$marked)"
  done
else
  fail "no control-flow protection check for machine '$machine'"
fi

[ $status = 0 ] && echo "ok: $file"
exit $status
