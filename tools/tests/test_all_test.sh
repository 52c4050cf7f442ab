#!/usr/bin/env bash
# tools/test-all with stub commands (cmake, ctest, clang++, fuzz/run) in a copy of its folder: a
# machine without GoogleTest, a configure or a build that fails, ctest finding no test or a failing
# one, and (under CI=true) a machine without clang++ for the fuzz replay, each end with status 1 and
# a message saying why; a whole run says what it does before each stage, in order, and ends with 0.
#   tools/tests/test_all_test.sh SOURCE    (SOURCE: the top of the project)
set -uo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The project as test-all sees it: its script, fuzz/run a stub.
mkdir -p "$work/project/tools" "$work/project/fuzz" "$work/stubs" "$work/stubs_clang"
cp "$source_dir/tools/test-all" "$work/project/tools/test-all"
cat >"$work/project/fuzz/run" <<'EOF'
#!/usr/bin/env bash
echo "stub fuzz/run $*" >>"$CALLS"
exit "${STUB_FUZZ_STATUS:-0}"
EOF

# The stubs: each records its call; STUB_* variables choose what it does.
cat >"$work/stubs/cmake" <<'EOF'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
if [[ "$1" == "--build" ]]; then
  [[ "${STUB_BUILD:-ok}" == fail ]] && { echo "stub: compiler error" >&2; exit 2; }
  exit 0
fi
echo "-- stub configure progress"
case "${STUB_CONFIGURE:-ok}" in
  fail) echo "CMake Error: stub configure error" >&2; exit 1 ;;
  no_gtest) echo "-- $TESTS_SKIPPED; only the programs are built" ;;
esac
exit 0
EOF
cat >"$work/stubs/ctest" <<'EOF'
#!/usr/bin/env bash
echo "ctest $*" >>"$CALLS"
case "${STUB_TESTS:-pass}" in
  none)
    echo "No tests were found!!!" >&2
    for argument in "$@"; do [[ "$argument" == --no-tests=error ]] && exit 8; done
    exit 0 ;;
  fail) echo "stub: 1 test failed"; exit 8 ;;
esac
echo "100% tests passed"
EOF
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/stubs_clang/clang++"
chmod +x "$work/project/tools/test-all" "$work/project/fuzz/run" "$work/stubs"/* "$work/stubs_clang"/*
# The few real commands test-all needs, and nothing else of the system (no real clang++ or cmake).
mkdir -p "$work/system"
for tool in bash cat dirname grep mktemp nproc rm; do
  ln -s "$(command -v "$tool")" "$work/system/$tool"
done

# The text CMakeLists.txt prints when it skips the tests, as test-all looks for it.
TESTS_SKIPPED=$(sed -n 's/^tests_skipped="\(.*\)"$/\1/p' "$source_dir/tools/test-all")
export TESTS_SKIPPED
if [[ -z "$TESTS_SKIPPED" ]] || ! grep -qF "\"$TESTS_SKIPPED" "$source_dir/CMakeLists.txt"; then
  echo "FAIL: test-all looks for \"$TESTS_SKIPPED\", which CMakeLists.txt does not print"
  exit 1
fi

failures=0
# case: label | environment | with clang++ (yes/no) | expected status | lines the output must hold,
# in order ("~" between them) | calls that must not be made ("~" between them)
cases=(
  "whole run|STUB_TESTS=pass|yes|0|test-all: configuring the build in build/~test-all: building the programs and the tests in build/~test-all: building the sanitized fuzz tree in build-fuzz/ and replaying the fuzz corpora~test-all: running the tests~100% tests passed~test-all: every test passed|"
  "whole run without clang++|STUB_TESTS=pass|no|0|test-all: building the programs~test-all: clang++ not found: the fuzz corpora are not replayed~test-all: running the tests~test-all: every test passed|stub fuzz/run"
  "CI without clang++|CI=true|no|1|test-all: building the programs~test-all: clang++ not found: in CI the fuzz corpora must be replayed, and nothing was tested.~apt-get install clang libclang-rt-dev|stub fuzz/run~ctest"
  "no GoogleTest|STUB_CONFIGURE=no_gtest|yes|1|test-all: configuring the build~test-all: GoogleTest was not found, so the tests cannot be built and nothing was tested.~apt-get install libgtest-dev|cmake --build~stub fuzz/run~ctest"
  "configure fails|STUB_CONFIGURE=fail|yes|1|CMake Error: stub configure error~-- stub configure progress~test-all: configuring failed|cmake --build~ctest"
  "build fails|STUB_BUILD=fail|yes|1|stub: compiler error~test-all: the build failed|stub fuzz/run~ctest"
  "fuzz replay fails|STUB_FUZZ_STATUS=1|yes|1|test-all: replaying the fuzz corpora failed|ctest"
  "no test found|STUB_TESTS=none|yes|1|No tests were found!!!~test-all: the tests failed, or ctest found none to run|"
  "a test fails|STUB_TESTS=fail|yes|1|stub: 1 test failed~test-all: the tests failed|"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r label environment clang expected_status expected_lines forbidden_calls <<<"$row"
  n=$((n + 1))
  calls="$work/calls$n"
  : >"$calls"
  path="$work/stubs:$work/system"
  [[ "$clang" == yes ]] && path="$work/stubs_clang:$path"
  failures_before=$failures
  output=$(env -i PATH="$path" CALLS="$calls" TESTS_SKIPPED="$TESTS_SKIPPED" $environment \
    "$work/system/bash" "$work/project/tools/test-all" 2>&1)
  status=$?
  if [[ "$status" != "$expected_status" ]]; then
    echo "FAIL [$label]: status $status, expected $expected_status"
    failures=$((failures + 1))
  fi
  # The expected lines in order.
  rest=$output
  IFS='~' read -ra lines <<<"$expected_lines"
  for line in "${lines[@]}"; do
    if [[ "$rest" != *"$line"* ]]; then
      echo "FAIL [$label]: no \"$line\" (in this order) in the output"
      failures=$((failures + 1))
      break
    fi
    rest=${rest#*"$line"}
  done
  IFS='~' read -ra forbidden <<<"$forbidden_calls"
  for call in "${forbidden[@]}"; do
    if grep -q "^$call" "$calls"; then
      echo "FAIL [$label]: \"$call\" was run"
      failures=$((failures + 1))
    fi
  done
  # ctest is always asked to fail when it finds no test.
  if grep -q '^ctest' "$calls" && ! grep -q '^ctest .*--no-tests=error' "$calls"; then
    echo "FAIL [$label]: ctest run without --no-tests=error"
    failures=$((failures + 1))
  fi
  if [[ $failures -gt $failures_before ]]; then
    echo "--- output of [$label]:"
    echo "$output"
    echo "--- calls:"
    cat "$calls"
  fi
done
[[ $failures -eq 0 ]] && echo "test-all: $n cases as expected"
exit $((failures > 0))
