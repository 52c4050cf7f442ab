#!/usr/bin/env bash
# bench/whole-chain's command line with stub programs that end at once: `-n runs` before or after
# the build folder or the two programs times that many runs; a missing or unreadable count, no
# program or too many end with the usage text and status 2.
#   tools/tests/whole_chain_usage_test.sh SOURCE    (SOURCE: the top of the project)
set -uo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/kova" "$work/build/zu"
for program in kova/kova zu/zu; do
  printf '#!/bin/sh\nexit 0\n' >"$work/build/$program"
  chmod +x "$work/build/$program"
done
script=$source_dir/bench/whole-chain
failures=0

# arguments | expected status | text the output must hold
while IFS='|' read -r arguments expected text; do
  # shellcheck disable=SC2086
  output=$(cd "$work" && bash "$script" $arguments 2>&1)
  status=$?
  if [[ $status != "$expected" || $output != *"$text"* ]]; then
    echo "FAILED: whole-chain $arguments: status $status (expected $expected), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
done <<'CASES'
build -n 1|0|median wall time in seconds of 1 runs
-n 1 build|0|median wall time in seconds of 1 runs
build/kova/kova build/zu/zu -n 1|0|median wall time in seconds of 1 runs
-n 1 build/kova/kova build/zu/zu|0|median wall time in seconds of 1 runs
build -n|2|usage:
build -n x|2|usage:
build -n 0|2|usage:
-n 1|2|usage:
build build build|2|usage:
CASES

if ((failures)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "whole-chain: every case passed"
