#!/usr/bin/env bash
# Installs what is missing, builds, and runs Flintrel on the simulated receiver: devsim plays the
# receiver, flintrel upgrades its firmware and prints its log, then devsim stops.
# Flintrel keeps its dialog hidden and draws it off-screen, so it needs no display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}
bin=$build/bin

work=$(mktemp -d)
socket=$work/devsim.sock
devsim_pid=""
cleanup() {
  if [ -n "$devsim_pid" ]; then
    kill "$devsim_pid" 2>/dev/null || true
    wait "$devsim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A flash that takes its time, as a real one does, so the progress can be followed.
"$bin/devsim" --socket "$socket" --device receiver-upgrade --erase-ms 500 --program-ms 1 \
  2>"$work/devsim.log" &
devsim_pid=$!
for _ in $(seq 100); do
  grep -q "devsim: serving" "$work/devsim.log" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q "devsim: serving" "$work/devsim.log"; then
  cat "$work/devsim.log" >&2
  echo "devsim did not start" >&2
  exit 1
fi

echo "Flintrel on the simulated receiver (devsim):"
status=0
CORVANE_DEVSIM=$socket "$bin/flintrel" || status=$?
echo "flintrel ended with status $status"
exit "$status"
