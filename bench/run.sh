#!/usr/bin/env bash
# Runs the benchmark scripts of bench/scripts with a Release build of tarvo and
# with Lua 5.4, checks that both print the expected answer, and prints for each
# benchmark the median of the time ratios tarvo/lua over paired runs and the peak
# memory of the runs.
#
# Usage: bench/run.sh [-n PAIRS] [-f FACTOR] [-B] [NAME...]
#   -n PAIRS   timed pairs per benchmark, tarvo and lua run in turn (default 5)
#   -f FACTOR  scales the work of every benchmark by FACTOR (default 1, the full
#              size); at another size the two answers are checked against each other
#   -B         do not configure and build, use the build that is there
#   NAME       run only these benchmarks (default: all of bench/scripts/benchmarks.txt)
#
# Each benchmark first runs once with each program under GNU time, for the
# answer and the peak resident memory; then PAIRS pairs are timed, the programs
# alone. A pair's ratio is tarvo's wall time divided by lua's; the table shows
# the median of the pair ratios, their smallest and largest, the median wall
# times and the peak memory. The exit status is 1 when an answer was wrong.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts=bench/scripts
build_dir=build/bench-release
tarvo=$build_dir/tarvo
lua=lua5.4
time_tool=/usr/bin/time

pairs=5
factor=1
build=1
while getopts "n:f:Bh" option; do
  case $option in
    n) pairs=$OPTARG ;;
    f) factor=$OPTARG ;;
    B) build=0 ;;
    h) sed -n '2,/^set -e/{/^set -e/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if ! [[ $pairs =~ ^[1-9][0-9]*$ ]]; then
  echo "run.sh: -n wants a positive number of pairs, not '$pairs'" >&2
  exit 2
fi
if ! awk -v f="$factor" 'BEGIN { exit !(f + 0 > 0) }'; then
  echo "run.sh: -f wants a positive factor, not '$factor'" >&2
  exit 2
fi
selected=("$@")
for name in "${selected[@]}"; do
  if ! grep -q "^$name " "$scripts/benchmarks.txt"; then
    echo "run.sh: no benchmark $name in $scripts/benchmarks.txt" >&2
    exit 2
  fi
done

# Installs the Debian packages named, as root or through sudo.
install_packages() {
  local sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=sudo; fi
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "$@"
}
need=()
command -v "$lua" >/dev/null 2>&1 || need+=(lua5.4)
[ -x "$time_tool" ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then install_packages "${need[@]}"; fi

if [ "$build" -eq 1 ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" --target tarvo
fi
if [ ! -x "$tarvo" ]; then
  echo "run.sh: no $tarvo; run without -B to build it" >&2
  exit 1
fi

# The size that gives about FACTOR times the work of SIZE, for a GROWTH.
scaled_size() {
  awk -v size="$1" -v growth="$2" -v f="$factor" 'BEGIN {
    if (growth == "square") s = size * sqrt(f)
    else if (growth == "fib") s = size + log(f) / log((1 + sqrt(5)) / 2)
    else s = size * f
    s = int(s + 0.5)
    print (s < 1 ? 1 : s)
  }'
}

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the command once under GNU time with its output to the file OUT; leaves
# its exit code in `code` and its peak resident memory in KB in `peak`.
run_measured() {
  local out=$1
  shift
  set +e
  "$time_tool" -f %M -o "$work/peak" "$@" >"$out" 2>&1 </dev/null
  code=$?
  set -e
  peak=$(tail -n 1 "$work/peak")
}

# Runs the command once with no output and leaves its wall time in seconds in
# `wall`. Nothing else runs between the two clock readings but the command.
run_timed() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 </dev/null || true
  end=$EPOCHREALTIME
  wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')
}

failed=0
printf '%-10s %9s  %9s %9s  %9s %-17s  %10s %10s\n' benchmark size "tarvo s" "lua s" tarvo/lua "(min-max)" \
  "tarvo MB" "lua MB"
while read -r name size growth answer <&3; do
  case $name in "" | "#"*) continue ;; esac
  if [ ${#selected[@]} -gt 0 ] && [[ " ${selected[*]} " != *" $name "* ]]; then continue; fi
  n=$(scaled_size "$size" "$growth")
  tarvo_cmd=("$tarvo" "$scripts/$name.tvs" -a "$n")
  lua_cmd=("$lua" "$scripts/$name.lua" "$n")

  run_measured "$work/tarvo.out" "${tarvo_cmd[@]}"
  tarvo_code=$code
  tarvo_peak=$peak
  run_measured "$work/lua.out" "${lua_cmd[@]}"
  lua_code=$code
  lua_peak=$peak
  tarvo_answer=$(cat "$work/tarvo.out")
  lua_answer=$(cat "$work/lua.out")
  wrong=""
  if [ "$n" = "$size" ]; then
    [ "$tarvo_answer" = "$answer" ] && [ "$tarvo_code" -eq 0 ] || wrong+=" tarvo"
    [ "$lua_answer" = "$answer" ] && [ "$lua_code" -eq 0 ] || wrong+=" lua"
  elif [ "$tarvo_answer" != "$lua_answer" ] || [ "$tarvo_code" -ne 0 ] || [ "$lua_code" -ne 0 ]; then
    wrong=" tarvo or lua"
  fi
  if [ -n "$wrong" ]; then
    failed=1
    printf '%-10s %9s  wrong answer from%s\n' "$name" "$n" "$wrong"
    [ "$n" = "$size" ] && echo "  expected: $answer"
    echo "  tarvo (exit $tarvo_code): $(head -c 300 "$work/tarvo.out" | head -n 3)"
    echo "  lua (exit $lua_code): $(head -c 300 "$work/lua.out" | head -n 3)"
    continue
  fi

  : >"$work/ratios"
  : >"$work/tarvo.walls"
  : >"$work/lua.walls"
  for ((i = 0; i < pairs; i++)); do
    run_timed "${tarvo_cmd[@]}"
    tarvo_wall=$wall
    echo "$wall" >>"$work/tarvo.walls"
    run_timed "${lua_cmd[@]}"
    echo "$wall" >>"$work/lua.walls"
    awk -v t="$tarvo_wall" -v l="$wall" 'BEGIN { printf "%.6f\n", t / l }' >>"$work/ratios"
  done
  ratio=$(median <"$work/ratios")
  low=$(sort -g "$work/ratios" | head -n 1)
  high=$(sort -g "$work/ratios" | tail -n 1)
  printf '%-10s %9s  %9.3f %9.3f  %9.1f %-17s  %10.1f %10.1f\n' "$name" "$n" \
    "$(median <"$work/tarvo.walls")" "$(median <"$work/lua.walls")" "$ratio" \
    "$(printf '(%.1f-%.1f)' "$low" "$high")" \
    "$(awk -v k="$tarvo_peak" 'BEGIN { print k / 1024 }')" "$(awk -v k="$lua_peak" 'BEGIN { print k / 1024 }')"
done 3<"$scripts/benchmarks.txt"

exit "$failed"
