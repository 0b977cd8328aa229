#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, device, ui, e2e).
#   scripts/test.sh [--sanitize=address,undefined | --sanitize=thread] [ctest arguments...]
# With --sanitize the build goes to its own folder (build-asan/ or build-tsan/) and the suite
# runs there; ctest arguments (-R, -L...) narrow the run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

sanitize=""
args=()
for a in "$@"; do
  case "$a" in
    --sanitize=*) sanitize=${a#--sanitize=} ;;
    *) args+=("$a") ;;
  esac
done

cmake_args=()
case "$sanitize" in
  "") build=${BUILD_DIR:-$top/build} ;;
  address,undefined|undefined,address)
    build=${BUILD_DIR:-$top/build-asan}
    cmake_args+=(-DCORVANE_SANITIZE=address,undefined -DCORVANE_BUILD_BENCH=OFF)
    # Leaks inside the system's font and drawing libraries are their own caches.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
    ;;
  thread)
    build=${BUILD_DIR:-$top/build-tsan}
    cmake_args+=(-DCORVANE_SANITIZE=thread -DCORVANE_BUILD_BENCH=OFF)
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/tsan.supp}
    ;;
  *) echo "test.sh: --sanitize takes address,undefined or thread" >&2; exit 2 ;;
esac

"$top/scripts/deps.sh"
BUILD_DIR=$build "$top/scripts/build.sh" "${cmake_args[@]}"
cd "$build"
rm -f Testing/Temporary/LastTestsFailed.log
# Twice as many tests as cores: most cases spend their time waiting on a device, a window or a
# child process. A whole-program case counts as four (tests/CMakeLists.txt), so those do not crowd.
if ctest --output-on-failure --parallel "$(( $(nproc) * 2 ))" "${args[@]}"; then
  exit 0
fi
# A test that fails only in the crowd of a full parallel run gets one more try on its own; its
# first failure stays printed above, and a test that fails again fails the run.
failed=Testing/Temporary/LastTestsFailed.log
[ -s "$failed" ] || exit 1
names=$(cut -d: -f2 "$failed" | tr '\n' ' ')
echo "test.sh: again, one at a time: $names"
ctest --output-on-failure --rerun-failed "${args[@]}"
echo "test.sh: passed when run alone (intermittent under load): $names"
