#!/usr/bin/env bash
# usage: check_no_crypto_link.sh LIBRARY
# libzu opens OpenSSL and GSSAPI at run time and never links them: no NEEDED
# entry names them, and no symbol libzu leaves undefined is one they define
# (which a stray direct call would leave for the loader to bind).
set -euo pipefail
lib=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
needed=$(readelf -d "$lib" | awk '/\(NEEDED\)/ { gsub(/[][]/, "", $NF); print $NF }')
[ -n "$needed" ] || { echo "no NEEDED entries read from $lib"; exit 1; }
for name in $needed; do
  case "$name" in
    libssl.so* | libcrypto.so* | libgssapi*.so* | libkrb5*.so*)
      echo "$lib needs $name"
      status=1 ;;
  esac
done

nm -D --undefined-only "$lib" | awk '{ print $NF }' | sed 's/@.*//' | sort -u >"$work/undefined"
[ -s "$work/undefined" ] || { echo "no undefined symbols read from $lib"; exit 1; }
checked=0
for soname in libssl.so.3 libcrypto.so.3 libgssapi_krb5.so.2; do
  # awk reads to the end: an early exit would fail the pipe under pipefail.
  path=$(ldconfig -p | awk -v n="$soname" '$1 == n && /x86-64/ && path == "" { path = $NF } END { print path }')
  [ -n "$path" ] || { echo "$soname is not installed: nothing to compare with"; exit 1; }
  nm -D --defined-only "$path" | awk 'NF == 3 && $2 ~ /[TtWwDdBbRrVviu]/ { print $3 }' |
    sed 's/@.*//' | sort -u >"$work/defined"
  [ -s "$work/defined" ] || { echo "no symbols read from $path"; exit 1; }
  shared=$(comm -12 "$work/undefined" "$work/defined")
  if [ -n "$shared" ]; then
    echo "$lib leaves symbols of $soname undefined:"
    echo "$shared"
    status=1
  fi
  checked=$((checked + 1))
done
[ "$checked" -eq 3 ] || exit 1
[ "$status" -eq 0 ] && echo "$lib links none of OpenSSL and GSSAPI"
exit $status
