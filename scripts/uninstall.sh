#!/usr/bin/env bash
# Removes what an install (scripts/install.sh, or cmake --install) put under PREFIX (the first
# argument; /usr/local when none is given): the files the install's list names
# (PREFIX/share/kavrinet/install-manifest.txt), then that list, and then the folders the install
# made (install-folders.txt beside it), once they are empty. Settings, the event log and a login
# item of the user stay where they are.
set -euo pipefail
prefix=$(realpath -ms "${1:-/usr/local}")
lists="$prefix/share/kavrinet"
manifest="$lists/install-manifest.txt"
if [ ! -r "$manifest" ]; then
  echo "$manifest is missing: nothing installed under $prefix is known." >&2
  exit 1
fi
mapfile -t files < "$manifest"
folders=()
[ ! -r "$lists/install-folders.txt" ] || mapfile -t folders < "$lists/install-folders.txt"

# What keeps a listed path ($2) from being removed, if anything. This may run as root over lists as
# writable as the prefix, so only an absolute path without a "." or ".." segment counts: a file
# ($1) must lie inside the prefix, and a folder may also be the prefix or one above it, which the
# install made when it made the prefix.
fault() {
  local path=$2/ top=${prefix%/}/
  if [ -z "$2" ]; then echo "an empty line"
  elif [[ $2 != /* ]]; then echo "a relative path"
  elif [[ $path == */./* || $path == */../* ]]; then echo 'a "." or ".." segment'
  elif [[ $path == "$top"?* ]]; then :  # inside
  elif [ "$1" = file ]; then echo "not inside $prefix"
  elif [ "$2" = / ]; then echo "the root folder"
  elif [[ $top != "$path"* ]]; then echo "neither $prefix, inside it nor above it"
  fi
}
# Every line of both lists is checked before anything is removed.
refused=0
check() {  # the list, what it lists, its lines
  local list=$1 kind=$2 line found number=0
  shift 2
  for line in "$@"; do
    number=$((number + 1))
    found=$(fault "$kind" "$line")
    [ -z "$found" ] || { echo "$list, line $number, '$line': $found." >&2; refused=1; }
  done
}
check "$manifest" file "${files[@]}"
check "$lists/install-folders.txt" folder "${folders[@]}"
if [ "$refused" -ne 0 ]; then
  echo "Nothing was removed." >&2
  exit 1
fi

sudo=()
[ "$(id -u)" -eq 0 ] || [ -w "$prefix" ] || sudo=(sudo)
"${sudo[@]}" rm -f -- "${files[@]}"
# The lists go last of the files, so that a removal that fails can be run again.
"${sudo[@]}" rm -f -- "$manifest" "$lists/install-folders.txt"
# Deepest first: in byte order a folder comes before those inside it.
[ ${#folders[@]} -eq 0 ] || mapfile -t folders < <(printf '%s\n' "${folders[@]}" | LC_ALL=C sort -r)
for folder in "$lists" "${folders[@]}"; do
  [ ! -d "$folder" ] || "${sudo[@]}" rmdir --ignore-fail-on-non-empty -- "$folder"
done
