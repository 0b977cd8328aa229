#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang, libFuzzer, ASan and UBSan into build-fuzz/
# and runs each for SECONDS (default 60). New inputs the fuzzer finds stay in
# build-fuzz/corpus/<target>/, crash inputs go to build-fuzz/crashes/<target>/, the fuzzer's
# output to build-fuzz/logs/<target>.log. Exits non-zero when any target found something.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   FUZZ_JOBS=N      targets run at once (default 1)
#   BUILD_JOBS=N     compile jobs (default: all cores)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
jobs=${FUZZ_JOBS:-1}

"$top/scripts/deps.sh"
start=$(date +%s)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVANE_FUZZ=ON -DCORVANE_BUILD_BENCH=OFF -DCORVANE_WERROR=OFF >/dev/null
# Every declared target must be in the list that a full run (CI's) fuzzes.
declared=$(sed -n 's/^[[:space:]]*corvane_fuzz_target(\([A-Za-z0-9_]*\).*/\1/p' \
  "$top/tests/fuzz/CMakeLists.txt" | sort)
listed=$(sort "$build/fuzz_targets.txt")
if [ -z "$declared" ] || [ "$declared" != "$listed" ]; then
  echo "FAIL  declared fuzz targets and $build/fuzz_targets.txt differ:"
  diff <(echo "$declared") <(echo "$listed") | sed -n 's/^\([<>]\)/      \1/p' || true
  echo "      (< declared only, > listed only)"
  exit 1
fi
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build/fuzz_targets.txt"
fi

mkdir -p "$build/logs"
rm -f "$build"/logs/*.failed
# One target that does not build fails the run but does not keep the others from running.
runnable=()
for t in "${targets[@]}"; do
  if cmake --build "$build" --target "fuzz_$t" --parallel "${BUILD_JOBS:-$(nproc)}" \
       >"$build/logs/$t.build.log" 2>&1; then
    runnable+=("$t")
  else
    echo "FAIL  $t: does not build, see $build/logs/$t.build.log"
    touch "$build/logs/$t.failed"
  fi
done
echo "fuzz build: $(( $(date +%s) - start )) s"

# System libraries' own leaks (font caches) are not ours; anything else still fails.
supp=$top/tests/lsan.supp
if [ -f "$supp" ]; then
  export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

run_one() {
  local t=$1
  local work=$build/corpus/$t crashes=$build/crashes/$t
  mkdir -p "$work" "$crashes"
  local dirs=("$work" "$top/tests/fuzz/corpus/$t")
  [ -d "$top/tests/fuzz/regressions/$t" ] && dirs+=("$top/tests/fuzz/regressions/$t")
  # Extra fuzzer flags of a target, e.g. -detect_leaks=0 where threads of the code under test
  # allocate while the fuzzer checks one input for leaks (the check at exit still runs).
  local extra=()
  [ -f "$top/tests/fuzz/$t.options" ] && read -r -a extra < "$top/tests/fuzz/$t.options"
  # A single allocation above 256 MB is a finding: no input may make a reader take that much.
  if "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
       -malloc_limit_mb=256 -artifact_prefix="$crashes/" -print_final_stats=1 "${extra[@]}" \
       "${dirs[@]}" >"$build/logs/$t.log" 2>&1; then
    echo "ok    $t ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" |
      grep -o '[0-9]*$') runs)"
  else
    echo "FAIL  $t: see $build/logs/$t.log and $crashes/"
    # The finding itself, so a run whose build folder is gone still says what it was.
    grep -m1 -A12 -E '^(==[0-9]+==ERROR|.*runtime error:|==[0-9]+== ERROR)' "$build/logs/$t.log" |
      sed 's/^/      /' || true
    touch "$build/logs/$t.failed"
  fi
}

for t in "${runnable[@]}"; do
  run_one "$t" &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait

echo "fuzz total: $(( $(date +%s) - start )) s"
if compgen -G "$build/logs/*.failed" >/dev/null; then
  echo "failed: $(cd "$build/logs" && ls *.failed | sed 's/\.failed$//' | tr '\n' ' ')"
  find "$build/crashes" -type f -newer "$build/fuzz_targets.txt" | sed 's/^/  /'
  exit 1
fi
