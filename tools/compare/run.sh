#!/usr/bin/env bash
# Runs the same scripts with two tarvo programs and reports every script whose exit
# code, standard output or standard error differ, with addresses ("0x...") masked:
# a guard for changes that must not change what scripts observe (speed work,
# restructuring). The scripts are COUNT generated programs of each kind of
# programs.py (run plainly, with -g and with --codegen) and the golden scripts of
# tests/scripts. Differing scripts are kept in the work directory it prints.
# Usage: tools/compare/run.sh OLD_TARVO NEW_TARVO [COUNT]   (COUNT: 200)
# OLD_TARVO is typically a build of an earlier commit, e.g. made in a worktree:
#   git worktree add /tmp/base REV && cmake -S /tmp/base -B /tmp/base/build -G Ninja \
#     -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=OFF && cmake --build /tmp/base/build
set -uo pipefail
if [ $# -lt 2 ]; then
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
count=${3:-200}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
same=0
differ=0

# Runs one script with both programs; keeps it when they differ.
compare() {
    local script=$1 name=$2
    shift 2
    (cd "$(dirname "$script")" && timeout 10 "$old" "$@" "$script" >"$work/old.txt" 2>&1; echo "exit $?" >>"$work/old.txt")
    (cd "$(dirname "$script")" && timeout 10 "$new" "$@" "$script" >"$work/new.txt" 2>&1; echo "exit $?" >>"$work/new.txt")
    sed -i 's/0x[0-9a-fA-F]*/0x?/g' "$work/old.txt" "$work/new.txt"
    if cmp -s "$work/old.txt" "$work/new.txt"; then
        same=$((same + 1))
    else
        differ=$((differ + 1))
        cp "$script" "$work/differs-$name.tvs"
        echo "differs: $name $*"
        diff "$work/old.txt" "$work/new.txt" | head -6
    fi
}

for kind in $(python3 "$here/programs.py" --kinds); do
    for seed in $(seq 1 "$count"); do
        script="$work/$kind-$seed.tvs"
        python3 "$here/programs.py" "$kind" "$seed" >"$script"
        compare "$script" "$kind-$seed"
        if [ $((seed % 10)) -eq 0 ]; then
            compare "$script" "$kind-$seed-g" -g
            compare "$script" "$kind-$seed-codegen" --codegen
        fi
        rm -f "$script"
    done
done
while IFS= read -r script; do
    compare "$script" "$(basename "$script" .tvs)"
done < <(find "$root/tests/scripts" -name '*.tvs' | sort)

echo "same: $same, differing: $differ (kept in $work)"
[ "$differ" -eq 0 ]
