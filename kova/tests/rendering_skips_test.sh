#!/usr/bin/env bash
# The plot tests that render their PostScript in Ghostscript run every other check without it and
# then say that the rendering was skipped: run with a PATH that holds no gs, each is reported
# SKIPPED with its reason, none fails.
#   kova/tests/rendering_skips_test.sh KOVA_TESTS    (KOVA_TESTS: the built kova_tests program)
set -uo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"

tests=(
  OneDimensionalPlot.TicksLabelsGapsAndLongCurves
  ContourPlot.PagesOfAllMapKindsRenderWithAwkwardTitles
  Stereogram.FileHasAPagePerOrientationNoTrailingRestoreAndRenders
)
filter=$(IFS=:; echo "${tests[*]}")
output=$(cd "$work" && PATH="$work/empty" "$program" --gtest_filter="$filter" 2>&1)
status=$?
failures=0
if [[ $status -ne 0 ]]; then
  echo "FAIL: status $status"
  failures=$((failures + 1))
fi
for test in "${tests[@]}"; do
  if [[ "$output" != *"[  SKIPPED ] $test"* ]]; then
    echo "FAIL: $test is not reported skipped"
    failures=$((failures + 1))
  fi
done
reasons=$(grep -c "gs (Debian package ghostscript) is not installed: the rendering is not checked" <<<"$output")
if [[ "$reasons" -ne ${#tests[@]} ]]; then
  echo "FAIL: $reasons reasons given for ${#tests[@]} skipped tests"
  failures=$((failures + 1))
fi
if [[ $failures -gt 0 ]]; then
  echo "--- output:"
  echo "$output"
  exit 1
fi
echo "rendering skips: ${#tests[@]} tests say so"
