#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the installation elsewhere and
# builds this directory's host and extension modules against it as a separate
# project would; then the host runs use.tvs, which loads both modules.
#
# Usage: run_consumer_test.sh BUILD_DIR cmake|pkgconfig CXX [FLAG...]
#   cmake      find_package(TarvoDll) in CMakeLists.txt; the glue of counter.h
#              comes from the installed tarvo as a build step
#   pkgconfig  the host and textops.so with the flags of tarvodll.pc; counter.so
#              with the stubs, wrappers and makefile of the installed tarvo
# CXX and the FLAGs build the host and the CMake project's modules (a sanitized
# library needs its sanitizer flags); the generated makefile uses its own g++.
set -u

build=$(realpath "$1")
mode=$2
cxx=$3
shift 3
flags="$*"
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do
    [ -f "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
  done
  exit 1
}

cmake --install "$build" --prefix "$work/staged" >install.log 2>&1 || fail "cmake --install"
# Nothing may depend on where the installation was made.
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
tarvo=$prefix/bin/tarvo
"$tarvo" --version >version.log 2>&1 || fail "the installed tarvo does not start"
strict="-std=c++17 -Wall -Wextra -Werror"

case $mode in
  cmake)
    cmake -S "$here" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$strict $flags" >configure.log 2>&1 || fail "configure"
    cmake --build "$work/build" >build.log 2>&1 || fail "build"
    run_dir=$work/build
    ;;
  pkgconfig)
    command -v pkg-config >/dev/null 2>&1 || fail "pkg-config is not installed"
    pc=$(find "$prefix" -name tarvodll.pc)
    [ -n "$pc" ] || fail "no tarvodll.pc installed"
    export PKG_CONFIG_PATH
    PKG_CONFIG_PATH=$(dirname "$pc")
    version=$(pkg-config --modversion tarvodll) || fail "pkg-config --modversion"
    grep -q "^tarvo, version $version from " version.log || fail "tarvo --version does not print $version"
    cflags=$(pkg-config --cflags tarvodll)
    libs=$(pkg-config --libs tarvodll)
    libdir=$(pkg-config --variable=libdir tarvodll)

    # Every public header compiles on its own, with nothing but the installed ones.
    for header in "$prefix"/include/tarvo/*.h; do
      echo "#include \"$(basename "$header")\"" |
        $cxx $strict -fsyntax-only -x c++ $cflags - >>headers.log 2>&1 || fail "$(basename "$header") alone"
    done

    mkdir "$work/pc" && cd "$work/pc" || exit 1
    cp "$here"/host.cpp "$here"/counter.h "$here"/counter.cpp "$here"/textops.cpp .
    # shellcheck disable=SC2086
    $cxx $strict $flags $cflags host.cpp -o host $libs -Wl,-rpath,"$libdir" >"$work/host.log" 2>&1 ||
      fail "building the host"
    # shellcheck disable=SC2086
    $cxx $strict $flags -fPIC -shared $cflags textops.cpp -o textops.so $libs >"$work/textops.log" 2>&1 ||
      fail "building textops.so"
    "$tarvo" --makestubs counter.h -o counter.h.cpp >"$work/stubs.log" 2>&1 || fail "tarvo --makestubs"
    "$tarvo" --makewrappers counter.h -o counter.tvs >"$work/wrappers.log" 2>&1 || fail "tarvo --makewrappers"
    "$tarvo" --makemakefile counter.h >Makefile 2>"$work/makefile.log" || fail "tarvo --makemakefile"
    grep -q -- "-I$(realpath "$prefix/include/tarvo")\$" Makefile || fail "the makefile does not name the installed headers"
    grep -q -- "-L$(realpath "$libdir") " Makefile || fail "the makefile does not name the installed library"
    make >"$work/make.log" 2>&1 || fail "make"
    run_dir=$work/pc
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac

cd "$run_dir" || exit 1
./host 42 counter.tvs "$here/use.tvs" >"$work/stdout.txt" 2>"$work/stderr.log"
rc=$?
grep '^host: ' "$work/stdout.txt" >"$work/host-lines.txt"
if ! diff -u --label expected --label actual "$here/expected.txt" "$work/host-lines.txt" >"$work/diff.log"; then
  cp "$work/stdout.txt" "$work/stdout.log"
  fail "the host's report differs"
fi
[ "$rc" -eq 0 ] || fail "the host exited with $rc"
exit 0
