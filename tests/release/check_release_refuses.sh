#!/usr/bin/env bash
# check_release.sh refuses a release folder that is not one release, and
# archive members of a mode other than 0644/0755 (files) or 0755 (folders):
# each case is a small folder made here, and must fail with its message.
#   check_release_refuses.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-check-refuses.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

# make_archive NAME MODE: a tar.gz of one folder and one file, both of MODE
# (the folder also searchable), owned by 0/0.
make_archive() {
  local top=${1%.tar.gz}
  rm -rf "$work/stage" && mkdir -p "$work/stage/$top"
  echo text >"$work/stage/$top/README.md"
  chmod "$2" "$work/stage/$top/README.md"
  chmod "$2" "$work/stage/$top" && chmod a+x "$work/stage/$top"
  (cd "$work/stage" && tar --owner=0 --group=0 --numeric-owner -czf "$work/folder/$1" "$top")
}
sums() { (cd "$work/folder" && sha256sum "$@" >SHA256SUMS); }

# case name | how the folder is made (in $work/folder) | the message
cases=(
  "an archive SHA256SUMS does not list|make_archive qzlex731-1.0.0-linux-x86_64.tar.gz 0644; make_archive qzlex731-1.0.0-windows-x64.tar.gz 0644; sums qzlex731-1.0.0-linux-x86_64.tar.gz|SHA256SUMS does not list (a release folder holds one release): qzlex731-1.0.0-windows-x64.tar.gz"
  "another file beside the release|make_archive qzlex731-1.0.0-linux-x86_64.tar.gz 0644; sums qzlex731-1.0.0-linux-x86_64.tar.gz; echo x >notes.txt|does not list (a release folder holds one release): notes.txt"
  "a folder beside the release|make_archive qzlex731-1.0.0-linux-x86_64.tar.gz 0644; sums qzlex731-1.0.0-linux-x86_64.tar.gz; mkdir deb|deb is not a file"
  "an archive listed but missing|make_archive qzlex731-1.0.0-linux-x86_64.tar.gz 0644; sums qzlex731-1.0.0-linux-x86_64.tar.gz; rm qzlex731-1.0.0-linux-x86_64.tar.gz|SHA256SUMS does not verify"
  "a line that names a path|make_archive qzlex731-1.0.0-linux-x86_64.tar.gz 0644; sums qzlex731-1.0.0-linux-x86_64.tar.gz; sed -i 's#  #  ../#' SHA256SUMS|SHA256SUMS has lines that are not"
  "an archive listed twice|make_archive qzlex731-1.0.0-linux-x86_64.tar.gz 0644; sums qzlex731-1.0.0-linux-x86_64.tar.gz qzlex731-1.0.0-linux-x86_64.tar.gz|SHA256SUMS lists more than once: qzlex731-1.0.0-linux-x86_64.tar.gz"
  "no SHA256SUMS|make_archive qzlex731-1.0.0-linux-x86_64.tar.gz 0644|no SHA256SUMS in"
  "world-writable members|make_archive qzlex731-1.0.0-linux-x86_64.tar.gz 0666; make_archive qzlex731-1.0.0-linux-x86_64-debug.tar.gz 0644; sums qzlex731-1.0.0-linux-x86_64.tar.gz qzlex731-1.0.0-linux-x86_64-debug.tar.gz|2 member(s) not of mode 0644 or 0755 (files) or 0755 (folders), e.g. drwxrwxrwx qzlex731-1.0.0-linux-x86_64/;-rw-rw-rw- qzlex731-1.0.0-linux-x86_64/README.md"
  "a group-writable file|make_archive qzlex731-1.0.0-linux-x86_64.tar.gz 0664; make_archive qzlex731-1.0.0-linux-x86_64-debug.tar.gz 0644; sums qzlex731-1.0.0-linux-x86_64.tar.gz qzlex731-1.0.0-linux-x86_64-debug.tar.gz|-rw-rw-r-- qzlex731-1.0.0-linux-x86_64/README.md"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name setup message <<<"$entry"
  rm -rf "$work/folder" && mkdir -p "$work/folder"
  (cd "$work/folder" && eval "$setup")
  output=$(bash "$here/check_release.sh" "$work/folder" 2>&1)
  rc=$?
  if [ "$rc" -ne 1 ] || ! grep -qF -- "$message" <<<"$output"; then
    echo "FAIL: $name: check_release.sh exited $rc without '$message':"
    echo "$output"
    status=1
  fi
done
exit $status
