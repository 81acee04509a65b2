#!/usr/bin/env bash
# A man page and its program's --help cannot drift apart: groff and
# mandoc's lint read the page without a warning, it is dated, and the
# commands, options and environment variables the usage names are the ones
# the page names.
#   check_man_page.sh PROGRAM PAGE
set -u
program=$1 page=$2
name=$(basename "$program" .exe)
status=0
fail() { echo "FAIL: $page: $*"; status=1; }

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
lint=$(mandoc -Tlint -W warning "$page" 2>&1)
[ -z "$lint" ] || fail "mandoc -Tlint warns: $lint"
# The page as installed carries the release's date (the build writes it).
date=$(sed -nE 's/^\.TH [^ ]+ [1-9] "([^"]*)".*/\1/p' "$page")
[[ "$date" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail ".TH dates the page '$date', not YYYY-MM-DD"
help=$("$program" --help) || { echo "FAIL: $program --help failed"; exit 1; }
# The page as a reader sees it, on long lines and without hyphenation, so
# that no word is broken.
text=$(groff -man -Tascii -P-cbou -rLL=400n -rHY=0 "$page" 2>/dev/null)
section() { # the lines under a heading, up to the next one
  awk -v h="$1" '/^[A-Z][A-Z ]+$/ { on = ($0 == h); next } on' <<<"$text"
}

# Commands: the first word after the program's name on a usage line.
help_commands=$(sed -nE "s/^(usage:)? +$name +([a-z][a-z-]*)( .*)?\$/\2/p" <<<"$help" | sort -u)
page_commands=$(section SYNOPSIS | sed -nE "s/^ *$name +([a-z][a-z-]*)( .*)?\$/\1/p" | sort -u)
[ -n "$help_commands" ] || fail "no command found in $program --help"
for c in $help_commands; do
  grep -qx "$c" <<<"$page_commands" || fail "the synopsis lacks the command '$c'"
  section COMMANDS | grep -qE "^ +$c( |\$)" || fail "COMMANDS does not describe '$c'"
done
for c in $page_commands; do
  grep -qx "$c" <<<"$help_commands" || fail "the synopsis names '$c', which $program --help does not"
done

# Options: every one the usage names is in the page; the page names no long
# option the program lacks (--help and --version every program has).
help_options=$(grep -oE -- '(^|[ [|])--?[a-z][a-z-]*' <<<"$help" | sed -E 's/^[ [|]//' | sort -u)
page_options=$(grep -oE -- '(^|[ [|,])--[a-z][a-z-]*' <<<"$text" | sed -E 's/^[ [|,]//' | sort -u)
for o in $help_options; do
  section OPTIONS | grep -qE -- "^ +([^ ]+, )?$o( |,|\$)" || fail "OPTIONS does not describe $o"
done
for o in $page_options; do
  case "$o" in --help|--version) continue ;; esac
  grep -qx -- "$o" <<<"$help_options" || fail "names $o, which $program --help does not"
done

# Environment variables, both ways.
help_vars=$(grep -oE 'QZLEX_[A-Z_]+' <<<"$help" | sort -u)
page_vars=$(section ENVIRONMENT | grep -oE '^ +QZLEX_[A-Z_]+' | tr -d ' ' | sort -u)
[ "$help_vars" = "$page_vars" ] ||
  fail "ENVIRONMENT names '$(echo $page_vars)', $program --help '$(echo $help_vars)'"
exit $status
