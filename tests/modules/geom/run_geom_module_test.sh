#!/usr/bin/env bash
# End-to-end test of the C++ glue: builds an extension module from geom.h with
# the files tarvo generates and runs a script that uses it through the generated
# wrapper classes.
#
# Usage: run_geom_module_test.sh TARVO makefile|makedll
#   makefile  the stub file, the wrapper file and a makefile from tarvo; make
#             builds geom.so next to the script
#   makedll   the stub file and the wrapper file from tarvo; the compiler line of
#             --makedll alone builds libgeom.so
# Either way the wrapper file's __loaddll("geom") has to find the module in the
# working directory.
set -u

tarvo=$(realpath "$1")
mode=$2
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/geom.h" "$here/geom.cpp" "$here/use.tvs" "$work/"
cd "$work" || exit 1

fail() {
  echo "FAIL: $*"
  for log in *.log; do
    [ -f "$log" ] && { echo "--- $log"; cat "$log"; }
  done
  exit 1
}

"$tarvo" --makestubs geom.h -o geom.h.cpp >stubs.log 2>&1 || fail "tarvo --makestubs"
"$tarvo" --makewrappers geom.h -o geom.tvs >wrappers.log 2>&1 || fail "tarvo --makewrappers"
grep -q '__loaddll( "geom" );' geom.tvs || fail "the wrapper file does not load geom"

case $mode in
  makefile)
    command -v make >/dev/null 2>&1 || fail "make is not installed"
    "$tarvo" --makemakefile geom.h >Makefile 2>makefile.log || fail "tarvo --makemakefile"
    [ -s makefile.log ] && fail "tarvo --makemakefile wrote to standard error"
    make >make.log 2>&1 || fail "make"
    [ -f geom.so ] || fail "make built no geom.so"
    ;;
  makedll)
    line=$("$tarvo" --makedll 2>makedll.log) || fail "tarvo --makedll"
    # shellcheck disable=SC2086
    $line geom.h.cpp geom.cpp -o libgeom.so >build.log 2>&1 || fail "the --makedll line: $line"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac

"$tarvo" geom.tvs use.tvs >stdout.txt 2>stderr.log
rc=$?
if ! diff -u --label expected --label actual "$here/expected.txt" stdout.txt >diff.log; then
  fail "the script's output differs"
fi
[ -s stderr.log ] && fail "the script wrote to standard error"
[ "$rc" -eq 7 ] || fail "exit code $rc, expected 7"
exit 0
