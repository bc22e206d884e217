#!/usr/bin/env bash
# Script tests of the tarvo console program: runs one golden case and compares
# what tarvo prints and its exit code with what the case expects.
#
# Usage: run_script_test.sh TARVO CASE.tvs
#
# A case is a script whose comment lines tell the runner what to do:
#   // args: ARGS               tarvo's arguments, split like a shell line; the case
#                               file is passed last unless ARGS holds {script} or
#                               {noscript} (which stands for nothing)
#   // expect: LINE             one line of standard output (the whole output must match)
#   // expect stderr: LINE      one line of standard error (the whole stream must match)
#   // expect file: LINE        one line of the file "out" that tarvo wrote
#   // expect exit: N           the exit code (default 0), taken modulo 256 as the OS does
#   // expect runtime error: CODE [MESSAGE]
#                               the run ends in a run-time error with that code: standard
#                               output ends with the report (EXCEPTION occured !!!, ErrorNo,
#                               ErrorMsg, the call stack, done.), standard error with the
#                               "Runtime exception" lines and "error executing script
#                               10000", and the exit code is -5; MESSAGE, when given, is
#                               the ErrorMsg in both streams ({any} may stand in it)
#   // expect parse error: CODE...
#                               the run fails to parse: standard output is the parser's
#                               reports with these codes in order (the last is the code
#                               the parse failed with) and the script up to the error,
#                               standard error ends with "error executing script 10000",
#                               and the exit code is -5
#   // needs: deep native stack  the case nests calls up to the call-depth limit; it is
#                               not run in sanitizer builds, whose stack budget ends
#                               such recursions earlier
# In ARGS, {script} is the case file, {dir} the case's directory and {tmp} the
# working directory tarvo runs in (fresh for every case). In an expected line,
# {any} matches any text and {help} stands for the lines of `tarvo --help`. With an
# error form, the expect and expect stderr lines are what comes before the report.
set -u

tarvo=$1
case_file=$(realpath "$2")
case_dir=$(dirname "$case_file")
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
work=$base/work
mkdir "$work"

args_line=""
has_args=0
expect_exit=0
expect_out=()
expect_err=()
expect_file=()
has_file=0
runtime_error=""
parse_error=""
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    "// args:"*) args_line=${line#"// args:"}; has_args=1 ;;
    "// expect stderr:"*) v=${line#"// expect stderr:"}; expect_err+=("${v# }") ;;
    "// expect file:"*) v=${line#"// expect file:"}; expect_file+=("${v# }"); has_file=1 ;;
    "// expect exit:"*) v=${line#"// expect exit:"}; expect_exit=${v// /} ;;
    "// expect runtime error:"*) v=${line#"// expect runtime error:"}; runtime_error=${v# } ;;
    "// expect parse error:"*) v=${line#"// expect parse error:"}; parse_error=${v# } ;;
    "// expect:"*) v=${line#"// expect:"}; expect_out+=("${v# }") ;;
  esac
done <"$case_file"

# Builds the tarvo arguments from the args line.
args_line=${args_line//\{dir\}/$(printf '%q' "$case_dir")}
args_line=${args_line//\{tmp\}/$(printf '%q' "$work")}
pass_script=1
if [[ $args_line == *"{script}"* || $args_line == *"{noscript}"* ]]; then
  pass_script=0
  args_line=${args_line//\{script\}/$(printf '%q' "$case_file")}
  args_line=${args_line//\{noscript\}/}
fi
args=()
if [ "$has_args" -eq 1 ]; then
  eval "args=($args_line)"
fi
if [ "$pass_script" -eq 1 ]; then
  args+=("$case_file")
fi

(cd "$work" && exec "$tarvo" "${args[@]}") >"$base/stdout" 2>"$base/stderr" </dev/null
rc=$?

mapfile -t help_lines < <("$tarvo" --help)

# Writes the expected lines (the arguments) to a file, with {help} expanded and
# every line with {any} replaced by the actual line at that place when it matches.
write_expected() {
  local actual_file=$1 out_file=$2
  shift 2
  local -a expanded=() actual=()
  local line
  for line in "$@"; do
    if [ "$line" = "{help}" ]; then expanded+=("${help_lines[@]}"); else expanded+=("$line"); fi
  done
  mapfile -t actual <"$actual_file"
  : >"$out_file"
  local i pattern
  for i in "${!expanded[@]}"; do
    line=${expanded[$i]}
    if [[ $line == *"{any}"* && $i -lt ${#actual[@]} ]]; then
      pattern=${line//\\/\\\\}
      pattern=${pattern//\*/\\*}
      pattern=${pattern//\?/\\?}
      pattern=${pattern//\[/\\[}
      pattern=${pattern//\{any\}/*}
      # shellcheck disable=SC2053
      if [[ ${actual[$i]} == $pattern ]]; then line=${actual[$i]}; fi
    fi
    printf '%s\n' "$line" >>"$out_file"
  done
}

# Appends the report of a failed run to the expected lines. The call stack and the
# script text are taken as they come; the codes, the message and the lines around
# them must match.
if [ -n "$runtime_error" ] || [ -n "$parse_error" ]; then
  expect_exit=-5
  mapfile -t actual_out <"$base/stdout"
fi
if [ -n "$runtime_error" ]; then
  code=${runtime_error%% *}
  message="{any}"
  [[ $runtime_error == *" "* ]] && message=${runtime_error#* }
  at=${#expect_out[@]}
  expect_out+=("EXCEPTION occured !!!" "  ErrorNo  = $code" "  ErrorMsg = $message" "Callstack:")
  if [ "$message" = "{any}" ]; then
    # The message on standard error is the one of the report.
    v=${actual_out[$((at + 2))]-}
    [[ $v == "  ErrorMsg = "* ]] && message=${v#"  ErrorMsg = "}
  fi
  i=$((at + 4))
  expect_out+=($'\t{any}')
  while [ $((i + 1)) -lt ${#actual_out[@]} ] && [[ ${actual_out[$((i + 1))]} == $'\t'* ]]; do
    expect_out+=($'\t{any}')
    i=$((i + 1))
  done
  expect_out+=("done." "")
  expect_err+=("" "Runtime exception: $message" "" "error executing script 10000")
fi
if [ -n "$parse_error" ]; then
  read -r -a codes <<<"$parse_error"
  for code in "${codes[@]}"; do
    expect_out+=("Parser-Error occured !!!" "  ErrorNo  = $code" "  ErrorPos = {any}")
  done
  expect_out+=("" "ERROR in Parser: code = ${codes[-1]}" "" "ERROR:" "Error Code: {any}" "Error Pos.: {any}")
  expect_out+=("Script until Error:  {any}")
  i=${#expect_out[@]}
  while [ "$i" -lt ${#actual_out[@]} ]; do
    expect_out+=("{any}")
    i=$((i + 1))
  done
  expect_err+=("error executing script 10000")
fi

failed=0
compare() {
  local what=$1 actual_file=$2
  shift 2
  write_expected "$actual_file" "$base/expected" "$@"
  if ! cmp -s "$base/expected" "$actual_file"; then
    failed=1
    echo "FAIL: $what differs"
    diff -u --label "expected $what" --label "actual $what" "$base/expected" "$actual_file"
    local n
    n=$(cmp "$base/expected" "$actual_file" 2>/dev/null | sed -n 's/.* line \([0-9]*\).*/\1/p')
    [ -z "$n" ] && n=$(($(wc -l <"$base/expected") + 1))
    echo "first mismatch at $what line $n:"
    echo "  expected: $(sed -n "${n}p" "$base/expected")"
    echo "  actual:   $(sed -n "${n}p" "$actual_file")"
  fi
}

compare stdout "$base/stdout" "${expect_out[@]}"
compare stderr "$base/stderr" "${expect_err[@]}"
if [ "$has_file" -eq 1 ]; then
  if [ -f "$work/out" ]; then
    compare "file out" "$work/out" "${expect_file[@]}"
  else
    failed=1
    echo "FAIL: tarvo wrote no file out"
  fi
fi

want_rc=$(((expect_exit % 256 + 256) % 256))
if [ "$rc" -ne "$want_rc" ]; then
  failed=1
  echo "FAIL: exit code $rc, expected $want_rc"
fi

if [ "$failed" -ne 0 ]; then
  echo "case: $case_file"
  echo "arguments:$(printf ' %q' "${args[@]}")"
  exit 1
fi
exit 0
