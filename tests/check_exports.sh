#!/usr/bin/env bash
# Fails when a class of the public interface is missing from the shared library's dynamic symbols.
set -u
nm_tool=$1
lib=$2
symbols=$("$nm_tool" -D --defined-only -C "$lib") || exit 1
status=0
for cls in kelToken kelTokenizer kelInterpreterType kelInterpreterValue kelInterpreterVariable kelCallStackItem \
    kelInterpreterEnvironment kelRuntimeException kelInterpreterNode kelConstantNode kelVariableNode \
    kelOperatorNode kelAssignOperatorNode kelBlockNode kelReturnException kelIfNode kelSwitchNode; do
  if ! grep -q "[ (]${cls}::" <<<"$symbols"; then
    echo "missing export: $cls"
    status=1
  fi
done
exit $status
