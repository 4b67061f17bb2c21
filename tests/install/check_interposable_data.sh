#!/usr/bin/env bash
# usage: check_interposable_data.sh LIBRARY DYNAMIC_LIST
# libzu binds its own functions, vtables and type_info inside itself; the
# data it exports must stay in the dynamic list, or libzu would keep using
# its own copy of an object that a program has copied (a copy relocation).
set -euo pipefail
lib=$1 list=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Names in the list: plain ones ("name;") and quoted C++ ones ("\"A::b\";").
sed -n -e 's/^[[:space:]]*"\(.*\)";.*/\1/p' -e 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\);.*/\1/p' "$list" |
  sort -u >"$work/listed"
[ -s "$work/listed" ] || { echo "no names read from $list"; exit 1; }

# Exported objects, read-only or not, but for vtables and type_info, and
# for the markers AddressSanitizer adds beside each instrumented global.
nm -DC --defined-only "$lib" |
  awk '$2 ~ /^[BDRGSuVv]$/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' |
  grep -v -E '^(vtable for|typeinfo for|typeinfo name for|VTT for|construction vtable for) ' |
  grep -v -E '^__odr_asan\.' |
  sort -u >"$work/exported"
[ -s "$work/exported" ] || { echo "no exported data read from $lib"; exit 1; }

missing=$(comm -23 "$work/exported" "$work/listed")
if [ -n "$missing" ]; then
  echo "$lib exports data that $list does not keep interposable:"
  echo "$missing"
  exit 1
fi
echo "every object $lib exports is in $list"
