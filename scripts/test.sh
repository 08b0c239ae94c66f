#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test headless:
# the unit and end-to-end tests under ASan + UBSan, a short libFuzzer run of every loader,
# then the whole suite on the release build. Every stage runs even when an earlier one
# failed; each stage's summary ends the output, and the exit status is non-zero when any
# stage failed.
# Test jobs follow the cores this process may use (QM_TEST_JOBS overrides); build jobs
# follow CMAKE_BUILD_PARALLEL_LEVEL when set.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh || exit 1

export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
jobs=${QM_TEST_JOBS:-$(nproc)}

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# package: the Debian package of the release build, installed into this machine and
# removed again (as root, which CI is).
stages=(asan fuzz default package)
failed=0

# Runs one stage; its summary goes to $logs/<stage>.result.
run_stage() {
  local stage=$1 result="$logs/$1.result" status
  local configure=$stage
  [ "$stage" = package ] && configure=default  # packs the release build
  echo "=== stage $stage: configure, build, test ($jobs test jobs)"
  if ! cmake --preset "$configure" >/dev/null; then
    echo "configure failed" >"$result"
    return 1
  fi
  if ! cmake --build --preset "$configure"; then
    echo "build failed" >"$result"
    return 1
  fi
  ctest --preset "$stage" -j "$jobs" 2>&1 | tee "$logs/$stage.ctest"
  status=${PIPESTATUS[0]}
  # CTest's own summary: from its pass rate line to the end.
  sed -n '/tests passed, .* tests failed out of/,$p' "$logs/$stage.ctest" >"$result"
  [ -s "$result" ] || echo "ctest gave no summary" >"$result"
  [ "$status" -eq 0 ] || echo "ctest exit status $status" >>"$result"
  return "$status"
}

for stage in "${stages[@]}"; do
  if ! run_stage "$stage"; then
    failed=1
    echo "FAILED" >>"$logs/$stage.result"
  fi
done

echo
echo "=== summary"
for stage in "${stages[@]}"; do
  echo "--- $stage"
  cat "$logs/$stage.result"
done
if [ "$failed" -ne 0 ]; then
  echo "=== some stages FAILED"
  exit 1
fi
echo "=== all stages passed"
