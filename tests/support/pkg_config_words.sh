# Sourced by the package and release checks.
#
# pkg_config_words ARRAY PKG-CONFIG-ARGUMENT...: runs pkg-config and puts the
# words of its output in ARRAY as a shell reads them. pkg-config writes a
# blank (and some other characters) of a path with a backslash before it, so
# an unquoted $(pkg-config ...) would cut such a path in two and keep the
# backslash. The output is only split and unescaped, never evaluated.
pkg_config_words() {
  local -n pkg_config_words_out=$1
  shift
  local output i c word="" in_word=0 escaped=0
  output=$(pkg-config "$@") || return
  pkg_config_words_out=()
  for ((i = 0; i < ${#output}; i++)); do
    c=${output:i:1}
    if [ $escaped = 1 ]; then
      word+=$c escaped=0
    elif [ "$c" = '\' ]; then
      escaped=1 in_word=1
    elif [[ $c == [[:space:]] ]]; then
      [ $in_word = 0 ] || pkg_config_words_out+=("$word")
      word="" in_word=0
    else
      word+=$c in_word=1
    fi
  done
  [ $in_word = 0 ] || pkg_config_words_out+=("$word")
}
