#!/usr/bin/env bash
# Installs what is missing, builds, and runs Corvane. With a supported device on hidraw it runs
# on that device; otherwise devsim plays a mouse on its cable, a mouse pad and a headset.
# Without a display it runs under a private Xvfb: once the window shows, a screenshot is saved
# (its path printed) and the program is ended as an installer would end it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}
bin=$build/bin

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A supported device: one of the ids our udev rules name, on some hidraw node.
supported_device_present() {
  local ids line v p uevent
  ids=$(sed -n 's/.*idVendor}=="\([0-9a-f]*\)", ATTRS{idProduct}=="\([0-9a-f]*\)".*/\1:\2/p' \
    "$top/res/udev/70-corvane.rules")
  for uevent in /sys/class/hidraw/*/device/uevent; do
    line=$(grep '^HID_ID=' "$uevent" 2>/dev/null) || continue
    IFS=: read -r _ v p <<<"${line#HID_ID=}"
    grep -qx "$(printf '%s:%s' "${v: -4}" "${p: -4}" | tr 'A-F' 'a-f')" <<<"$ids" && return 0
  done
  return 1
}

if supported_device_present; then
  echo "A supported device is connected: Corvane runs on it."
  unset CORVANE_DEVSIM
else
  socket=$work/devsim.sock
  "$bin/devsim" --socket "$socket" --device mouse --device mousepad --device headset \
    2>"$work/devsim.log" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q "devsim: serving" "$work/devsim.log" 2>/dev/null && break
    sleep 0.1
  done
  if ! grep -q "devsim: serving" "$work/devsim.log"; then
    cat "$work/devsim.log" >&2
    echo "devsim did not start" >&2
    exit 1
  fi
  export CORVANE_DEVSIM=$socket
  echo "No supported device connected: Corvane runs on the simulator (mouse on its cable, mouse pad, headset)."
fi

if [ -n "${DISPLAY:-}" ]; then
  status=0
  "$bin/corvane" || status=$?
  echo "corvane ended with status $status"
  exit "$status"
fi

# No display: a private X server and bus, a screenshot once the window shows, then the end.
exec 3>"$work/xvfb.display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/xvfb.display" ] && break
  sleep 0.1
done
if [ ! -s "$work/xvfb.display" ]; then
  cat "$work/xvfb.log" >&2
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/xvfb.display")"
export CORVANE_BUS_DIR=$work/bus

"$bin/corvane" &
corvane_pid=$!
pids+=("$corvane_pid")
shot=$build/corvane.png
# xdotool gives up when a window goes while it walks the tree: ask again until the deadline.
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Dodaruvuri$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
  window=
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "the main window did not show" >&2
  exit 1
fi
sleep 1  # the first paint
import -window "$window" "$shot"
echo "Screenshot of the main window: $shot"
"$bin/corvane-send" '{4695579F-999A-41d4-9FAF-EFFCE93EBF15}' 4 0
status=0
wait "$corvane_pid" || status=$?
echo "corvane ended with status $status"
exit "$status"
