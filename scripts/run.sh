#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program on the simulator when no device is there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}
echo "Build finished in $build/bin"
