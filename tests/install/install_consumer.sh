#!/usr/bin/env bash
# usage: install_consumer.sh BUILD_DIR SOURCE_DIR WORK_DIR CXX [SANITIZERS]
set -euo pipefail
build=$1 src=$2 work=$3 cxx=$4 sanitize=${5:-}
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/zubind lib/libzu.so include/zu/zu.h lib/pkgconfig/zu.pc lib/cmake/zu/zuConfig.cmake \
         locale/en_US/LC_MESSAGES/vqutl27.mo share/zu/messages/en_US.msg; do
  [ -e "$prefix/$f" ] || { echo "missing $f in the installed tree"; exit 1; }
done

# The library exports what its installed headers declare, and no more.
bash "$src/check_exports.sh" "$prefix/lib/libzu.so" "$prefix/include/zu" "$src/../../src"

flags=()
[ -n "$sanitize" ] && flags=(-fsanitize="$sanitize")
# What a strict driver team builds with: the installed headers must pass.
strict=(-Wall -Wextra -Wpedantic -Wshadow -Werror)
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cflags=$(pkg-config --cflags zu)

# Both compilers, both standards a driver may use: the headers compile
# cleanly in each (one object per combination; the builds below link).
for compiler in g++ clang++; do
  command -v "$compiler" >/dev/null || { echo "$compiler is missing (scripts/deps installs it)"; exit 1; }
  for std in c++17 c++20; do
    # shellcheck disable=SC2086
    "$compiler" -std=$std "${strict[@]}" $cflags -c "$src/consumer.cpp" -o "$work/consumer_${compiler}_$std.o" ||
      { echo "consumer.cpp does not build with $compiler -std=$std"; exit 1; }
  done
done

# pkg-config
# shellcheck disable=SC2046
"$cxx" -std=c++20 "${strict[@]}" "${flags[@]}" "$src/consumer.cpp" -o "$work/consumer_pc" \
  $(pkg-config --cflags --libs zu) -Wl,-rpath,"$prefix/lib"
"$work/consumer_pc" "$prefix"

# find_package(zu)
mkdir -p "$work/cmake_src"
cp "$src/consumer.cpp" "$work/cmake_src/"
cp "$src/CMakeLists.consumer.txt" "$work/cmake_src/CMakeLists.txt"
cmake -S "$work/cmake_src" -B "$work/cmake_build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="${flags[*]}" >/dev/null
cmake --build "$work/cmake_build" >/dev/null
"$work/cmake_build/consumer" "$prefix"

# The installed launcher runs and finds libzu beside it.
out=$("$prefix/bin/zubind" || true)
case "$out" in
  "USAGE:  $prefix/bin/zubind <DSN>") ;;
  *) echo "installed zubind printed: $out"; exit 1 ;;
esac
echo "install tree OK"
