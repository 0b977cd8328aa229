#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
[ -n "${CORVANE_WERROR:-}" ] && werror=$CORVANE_WERROR
cmake -S "$top" -B "$build" -G Ninja -DCORVANE_WERROR=$werror "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
