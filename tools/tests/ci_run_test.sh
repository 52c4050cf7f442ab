#!/usr/bin/env bash
# .ci/run with stub commands (cmake, ctest, the compiler, clang++, apt-get, tools/test-all) in a
# copy of its folder: a native build whose configuring fails shows CMake's whole output and ends
# with status 1; a whole run ends with 0 and installs nothing; a machine without clang++ asks
# apt-get for clang and its runtimes, one whose clang++ cannot link a sanitized fuzzer for the
# runtimes only; tools/test-all always runs under CI=true, so that it cannot leave the fuzz replay
# out; an install that fails ends the run with status 1 before any test, saying so.
#   tools/tests/ci_run_test.sh SOURCE    (SOURCE: the top of the project)
set -uo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/project/.ci" "$work/project/tools" "$work/stubs" "$work/system"
cp "$source_dir/.ci/run" "$work/project/.ci/run"
cat >"$work/project/tools/test-all" <<'EOF'
#!/usr/bin/env bash
echo "stub test-all CI=${CI:-}" >>"$CALLS"
EOF

# The stubs: each records its call; STUB_* variables choose what it does.
cat >"$work/stubs/cmake" <<'EOF'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
[[ "$1" == "--build" ]] && exit 0
echo "-- stub native configure progress"
if [[ "${STUB_CONFIGURE:-ok}" == fail ]]; then
  echo "-- stub native configure: the compiler was rejected"
  echo "CMake Error: stub native configure error" >&2
  exit 1
fi
exit 0
EOF
cat >"$work/stubs/ctest" <<'EOF'
#!/usr/bin/env bash
echo "ctest $*" >>"$CALLS"
echo "100% tests passed"
EOF
cat >"$work/stubs/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
# STUB_APT=fail: no package list can be fetched (no network, no mirror).
[[ "${STUB_APT:-ok}" == fail && "$1" == update ]] && { echo "E: stub: the package lists cannot be fetched" >&2; exit 100; }
exit 0
EOF
printf '#!/usr/bin/env bash\ncat >/dev/null\nexit 0\n' >"$work/stubs/c++"
for tool in g++ make gs; do printf '#!/usr/bin/env bash\nexit 0\n' >"$work/stubs/$tool"; done
# clang++ in a folder of its own, on the path only where a case has it; STUB_FUZZER_LINK=fail: it
# is there without the sanitizer and libFuzzer runtimes, so that it links no fuzzer.
mkdir -p "$work/stubs_clang"
cat >"$work/stubs_clang/clang++" <<'EOF'
#!/usr/bin/env bash
cat >/dev/null
[[ "${STUB_FUZZER_LINK:-ok}" == fail ]] && exit 1
exit 0
EOF
chmod +x "$work/project/tools/test-all" "$work/stubs"/* "$work/stubs_clang/clang++"
for tool in bash cat dirname echo mktemp nproc rm; do
  ln -s "$(command -v "$tool")" "$work/system/$tool"
done

failures=0
# case: label | environment | with clang++ (yes/no) | expected status | lines the output must hold,
# in order ("~" between them) | lines it must not hold | the apt-get install call expected ("" for
# none) | tools/test-all run (yes/no)
cases=(
  "whole run|STUB_CONFIGURE=ok|yes|0|100% tests passed|CI: configuring the native build failed~stub native configure progress||yes"
  "native configure fails|STUB_CONFIGURE=fail|yes|1|CMake Error: stub native configure error~-- stub native configure progress~-- stub native configure: the compiler was rejected~CI: configuring the native build failed|100% tests passed||yes"
  "no clang++|STUB_CONFIGURE=ok|no|0|100% tests passed||apt-get install -y -q clang libclang-rt-dev|yes"
  "clang++ without its runtimes|STUB_FUZZER_LINK=fail|yes|0|100% tests passed||apt-get install -y -q libclang-rt-dev|yes"
  "install fails|STUB_APT=fail|no|1|E: stub: the package lists cannot be fetched~CI: installing clang libclang-rt-dev failed (above); nothing was tested|100% tests passed||no"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r label environment clang expected_status expected_lines forbidden_lines expected_install runs_tests <<<"$row"
  n=$((n + 1))
  calls="$work/calls$n"
  : >"$calls"
  failures_before=$failures
  path="$work/stubs:$work/system"
  [[ "$clang" == yes ]] && path="$work/stubs_clang:$path"
  output=$(env -i PATH="$path" CALLS="$calls" $environment \
    "$work/system/bash" "$work/project/.ci/run" </dev/null 2>&1)
  status=$?
  if [[ "$status" != "$expected_status" ]]; then
    echo "FAIL [$label]: status $status, expected $expected_status"
    failures=$((failures + 1))
  fi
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
  IFS='~' read -ra forbidden <<<"$forbidden_lines"
  for line in "${forbidden[@]}"; do
    if [[ "$output" == *"$line"* ]]; then
      echo "FAIL [$label]: the output holds \"$line\""
      failures=$((failures + 1))
    fi
  done
  if [[ "$runs_tests" == yes ]] && ! grep -q '^stub test-all CI=true$' "$calls"; then
    echo "FAIL [$label]: tools/test-all was not run, or not under CI=true"
    failures=$((failures + 1))
  elif [[ "$runs_tests" == no ]] && grep -q '^stub test-all' "$calls"; then
    echo "FAIL [$label]: tools/test-all was run"
    failures=$((failures + 1))
  fi
  # What is installed: exactly the packages missing, or nothing.
  install=$(grep '^apt-get install' "$calls")
  if [[ "$install" != "$expected_install" ]]; then
    echo "FAIL [$label]: apt-get install call \"$install\", expected \"$expected_install\""
    failures=$((failures + 1))
  fi
  # GoogleTest is all the tests need: nothing asks for GoogleMock.
  if grep -q 'libgmock' "$calls"; then
    echo "FAIL [$label]: apt-get was asked for GoogleMock"
    failures=$((failures + 1))
  fi
  # The native stage picks its tests by a pattern: one that matches no test must fail it.
  if grep '^ctest' "$calls" | grep -qv -- '--no-tests=error'; then
    echo "FAIL [$label]: ctest was run without --no-tests=error"
    failures=$((failures + 1))
  fi
  if [[ $failures -gt $failures_before ]]; then
    echo "--- output of [$label]:"
    echo "$output"
    echo "--- calls:"
    cat "$calls"
  fi
done
[[ $failures -eq 0 ]] && echo "ci/run: $n cases as expected"
exit $((failures > 0))
