#!/usr/bin/env bash
# usage: check_exports.sh LIBRARY INCLUDE_DIR INTERNAL_SOURCE_DIR
# The shared library exports its interface and nothing else: every symbol it
# defines for others names something declared in an installed header (a
# member in the header that declares its class), and none names a helper
# declared only in an internal header beside the sources.
set -euo pipefail
lib=$1 inc=$2 internal=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One "scope|name" line per exported symbol: the class (empty for a free
# function or variable) and the member, without parameters or template
# arguments; vtables and type information count as their class. Reserved
# names (a sanitizer's, the toolchain's) are not the library's; C++ names
# are mangled as _Z....
nm -D --defined-only "$lib" | awk 'NF == 3 && $2 != "A" && $3 !~ /^__/ && ($3 !~ /^_[A-Z]/ || $3 ~ /^_Z/) { print $3 }' |
  c++filt | sort -u |
  sed -E 's/^(vtable|typeinfo name|typeinfo|VTT|construction vtable) for //
          s/\(.*//
          :strip
          s/<[^<>]*>//
          t strip' |
  awk '{
    s = $0
    at = 0
    for (i = 1; i <= length(s) - 1; i++) if (substr(s, i, 2) == "::") at = i
    if (at == 0) { scope = ""; name = s } else { scope = substr(s, 1, at - 1); name = substr(s, at + 2) }
    if (name !~ /^operator/) { n = split(name, w, " "); name = w[n] }
    n = split(scope, w, " "); scope = n > 0 ? w[n] : ""
    sub(/^~/, "", name)
    print scope "|" name
  }' | sort -u >"$work/exported"

count=$(wc -l <"$work/exported")
[ "$count" -ge 100 ] || { echo "only $count exported names read from $lib"; exit 1; }

failures=0
while IFS="|" read -r scope name; do
  if [ -z "$scope" ]; then
    grep -rqwF -- "$name" "$inc" || { echo "exported but declared in no installed header: $name"; failures=1; }
    continue
  fi
  headers=$(grep -rlE "^(class|struct)( [A-Z_]+(\([^)]*\))?)* $scope\b" "$inc" || true)
  if [ -z "$headers" ]; then
    echo "exported class declared in no installed header: $scope"; failures=1; continue
  fi
  # shellcheck disable=SC2086
  case $name in
    operator*) grep -qF -- "$name" $headers ;;
    *) grep -qwF -- "$name" $headers ;;
  esac || { echo "exported member not declared with its class: $scope::$name"; failures=1; }
done <"$work/exported"

# Functions and classes that only internal headers declare.
find "$internal" -name '*.h' -exec grep -hoE \
  '^(class|struct) [A-Za-z_][A-Za-z0-9_]*|^[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&][A-Za-z_][A-Za-z0-9_]*\(' {} + |
  sed -E 's/^(class|struct) //; s/\($//; s/.*[ *&]//' | sort -u |
  while read -r name; do grep -rqwF -- "$name" "$inc" || echo "$name"; done >"$work/internal"
[ -s "$work/internal" ] || { echo "no internal declarations found under $internal"; exit 1; }
cut -d"|" -f1 "$work/exported" | sort -u >"$work/names"
cut -d"|" -f2 "$work/exported" | sort -u >>"$work/names"
leaked=$(sort -u "$work/names" | comm -12 - "$work/internal")
if [ -n "$leaked" ]; then
  echo "internal helpers exported:" $leaked
  failures=1
fi

[ "$failures" -eq 0 ] && echo "exports OK: $count names, $(wc -l <"$work/internal") internal ones hidden"
exit "$failures"
