#!/usr/bin/env bash
# scripts/check-layers on small planted trees: quiet on a tree that keeps
# the order, and on one that breaks it, each offence named and a failure.
#   check_layers_test.sh <path of check-layers>
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

plant() {  # file, then its lines
  local file=$tree/$1; shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" > "$file"
}
fail() { echo "FAIL: $*" >&2; exit 1; }

# Downward, sideways and top-level includes are all allowed.
plant include/zu/base/types.h '#include <cstdint>'
plant include/zu/core/array.h '#include "zu/base/types.h"'
plant src/core/text_units.h '#include "zu/core/array.h"'
plant src/core/array.cpp '#include "zu/core/array.h"' '#include "core/text_units.h"' '#include "local.h"'
plant src/bos/paths.cpp '#include "zu/conv/code_pages.h"' '#include "conv/thread_converters.h"' \
  '#include <zu/mds/ram.h>'
plant src/launcher/zubind.cpp '#include "zu/config/profile.h"' '#include "zu/time/clock.h"'
out=$("$check" "$tree" 2>&1) || fail "a tree in order was refused: $out"
[ -z "$out" ] || fail "a tree in order gave output: $out"

# Upward includes, installed or internal, angle brackets or quotes.
plant src/mds/ram.cpp '#include "zu/mds/ram.h"' '' '  #  include "zu/core/error.h"'
plant src/core/error.cpp '#include <zu/bos/catalog.h>'
plant src/conv/app_code_page.cpp '#include "config/ucnv_ini.h"'
plant src/stream/reader.cpp '#include "zu/security/keys.h"'
# An installed header reaching into src/, and an area without a place.
plant include/zu/conv/conversions.h '#include "conv/conversion_engine.h"'
plant src/extras/x.cpp '#include "zu/base/types.h"'
if out=$("$check" "$tree" 2>&1); then fail "planted offences passed: $out"; fi
expected='include/zu/conv/conversions.h:1: installed header includes internal conv/conversion_engine.h
src/conv/app_code_page.cpp:1: conv -> config
src/core/error.cpp:1: core -> bos
src/extras/x.cpp: area "extras" is not in the layer order (scripts/check-layers)
src/mds/ram.cpp:3: mds -> core
src/stream/reader.cpp:1: stream -> security'
[ "$(sort <<<"$out")" = "$expected" ] || fail "unexpected report:
$out
expected:
$expected"
echo "check-layers: planted offences caught"
