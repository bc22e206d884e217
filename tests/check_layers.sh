#!/usr/bin/env bash
# Fails when an #include "..." of interpreter/, console/ or include/ points from a
# lower layer to a higher one, or when the console reaches past the facade.
#
# Layers, lowest first: public (the headers of include/ that only declare), runtime,
# tree, syntax, facade, preprocessor, console. A file of interpreter/<layer>/ is of
# that layer. A public header of include/ is of the layer of its implementation:
# the source file of its name (kelParser.h is syntax, kelScriptInterpreter.h
# facade), else a source file that opens with it (kelnativehlp.h is facade). A
# public header without a source is of the lowest layer unless listed below.
#
# A file may include headers of its own layer and of lower layers. The one
# exception: the function table of the runtime knows the declaration interfaces of
# the tree. The console includes, besides its own files and the lowest layer, only
# the facade and the declaration interfaces the glue generators read.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 1

layers=(public runtime tree syntax facade preprocessor console)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# Public headers that declare a higher layer's interface without a source of their own.
declare -A public_layer=([tarvo_cpp.h]=facade)
declare -A named

# Allowed upward arrows, as "file -> included name".
declare -A exception=(
  ["interpreter/runtime/kelInterpreterEnvironmentTables.cpp -> tree/kelClassNodes.h"]=1
  ["interpreter/runtime/kelInterpreterEnvironmentTables.cpp -> tree/kelFunctionDeclarationNode.h"]=1
)

# What the console may include of the layers below the facade.
declare -A console_allowed=(
  [tree/kelClassNodes.h]=1
  [tree/kelFunctionDeclarationNode.h]=1
  [tree/kelVariableDeclarationNode.h]=1
  [kelInterpreterType.h]=1
)

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"'

# A public header belongs to the layer of the source file of its name; failing that,
# to the highest layer of a source file that opens with it (its first quoted include).
for source in interpreter/*/*.cpp; do
  layer=$(basename "$(dirname "$source")")
  [[ -n ${rank[$layer]+x} ]] || continue
  own=$(basename "$source" .cpp).h
  if [[ -f include/$own ]]; then
    public_layer[$own]=$layer
    named[$own]=1
  fi
  first=$(grep -m1 -o "$include_pattern" "$source")
  first=${first#*\"}
  first=${first%\"}
  [[ -n $first && $first != */* && -f include/$first && -z ${named[$first]+x} ]] || continue
  known=${public_layer[$first]:-}
  if [[ -z $known || ${rank[$layer]} -gt ${rank[$known]} ]]; then
    public_layer[$first]=$layer
  fi
done

layer_of_file() {
  case $1 in
    include/*) echo "${public_layer[$(basename "$1")]:-public}" ;;
    console/*) echo console ;;
    interpreter/*/*) basename "$(dirname "$1")" ;;
  esac
}

# The layer of an included name as seen from `file`; empty when it cannot be placed.
layer_of_include() {
  local file=$1 name=$2
  if [[ $name == */* ]]; then
    local first=${name%%/*}
    [[ -n ${rank[$first]+x} && -f interpreter/$name ]] && echo "$first"
  elif [[ -f include/$name ]]; then
    echo "${public_layer[$name]:-public}"
  elif [[ -f $(dirname "$file")/$name || -f $(dirname "$file")/$name.in ]]; then
    layer_of_file "$file"
  fi
}

status=0
checked=0
while IFS= read -r file; do
  from=$(layer_of_file "$file")
  [[ -n $from ]] || continue
  while IFS=: read -r line text; do
    name=${text#*\"}
    name=${name%\"}
    to=$(layer_of_include "$file" "$name")
    checked=$((checked + 1))
    if [[ -z $to ]]; then
      echo "$file:$line: cannot place \"$name\" in a layer"
      status=1
    elif [[ ${rank[$to]} -gt ${rank[$from]} && -z ${exception["$file -> $name"]+x} ]]; then
      echo "$file:$line: $from includes \"$name\" of the higher layer $to"
      status=1
    elif [[ $from == console && $to != console && $to != facade && $to != public &&
            -z ${console_allowed[$name]+x} ]]; then
      echo "$file:$line: the console includes \"$name\" of $to instead of the facade"
      status=1
    fi
  done < <(grep -n -o "$include_pattern" "$file")
done < <(find interpreter console include -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

[[ $status -eq 0 ]] && echo "layers hold: $checked includes checked"
exit $status
