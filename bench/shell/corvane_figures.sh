#!/bin/bash
# corvane's start-up time (start to the window mapped), resident memory, and its load and
# wake-ups a second over IDLE_SECONDS, first with the window shown, then hidden the way a user
# hides it (a click on its close button sends it to the tray). Under a private Xvfb with devsim;
# each case is one set of simulated devices:
#   pad:     the mouse on its cable, the receiver and the mouse pad
#   headset: the same and the headset (its light in the software effect)
# Run from the build's bin folder: ./bench_corvane_figures.sh [runs]
# CASES="pad headset" picks the cases; DEVICES="mouse mousepad" runs one case of those devices
# instead. IDLE_SECONDS sets the sampling time (20); PER_THREAD=1 lists each thread's share
# (with its voluntary wake-ups per second); STACKS=FILE saves every thread's stack at the end of
# the last case (needs gdb), to tell the threads apart.
# Wake-ups are the voluntary context switches of all the process's threads: a figure that does
# not depend on the machine's speed.
set -u
bin=$(cd "$(dirname "$0")" && pwd)
runs=${1:-1}
idle=${IDLE_SECONDS:-20}
hz=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/corvane-figures-XXXXXX)
exec 3>"$work/xvfb.display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/xvfb.display")"

cpu_of() { awk '{print $14 + $15}' "$1" 2>/dev/null || echo 0; }
# Nanoseconds the scheduler ran the process's threads: finer than the 1/100 s ticks of stat.
ran_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
wakes_of() { awk '/^voluntary_ctxt_switches/ {print $2}' "$1" 2>/dev/null || echo 0; }
# Every thread's voluntary switches (a thread that ends within the sample takes its count along).
all_wakes() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {printf "%d", s}'; }

# One sample of IDLE_SECONDS: load and wake-ups of the whole process, per thread on request.
sample() {
  local pid=$1 label=$2
  declare -A before=() woken=()
  for t in /proc/$pid/task/*; do before[${t##*/}]=$(cpu_of "$t/stat"); woken[${t##*/}]=$(wakes_of "$t/status"); done
  local a ra wa b rb wb
  a=$(cpu_of /proc/$pid/stat); ra=$(ran_ns $pid); wa=$(all_wakes $pid)
  sleep "$idle"
  b=$(cpu_of /proc/$pid/stat); rb=$(ran_ns $pid); wb=$(all_wakes $pid)
  echo "  $label: $(echo "scale=1; ($wb - $wa) / $idle" | bc) wake-ups/s," \
       "$(echo "scale=3; ($rb - $ra) / 10000000 / $idle" | bc) % of one core by run time" \
       "($((b - a)) ticks of 1/$hz s in $idle s)"
  if [ "${PER_THREAD:-0}" = 1 ]; then
    for t in /proc/$pid/task/*; do
      local id=${t##*/}
      local d=$(( $(cpu_of "$t/stat") - ${before[$id]:-0} ))
      local w=$(( $(wakes_of "$t/status") - ${woken[$id]:-0} ))
      echo "    thread $id ($(cat $t/comm 2>/dev/null)): $d ticks, $(echo "scale=1; $w / $idle" | bc) wake-ups/s"
    done
  fi
}

# Clicks the main window's close button; true once no main window is shown.
hide_to_tray() {
  local id x y w h
  id=$(xdotool search --onlyvisible --name '^Dodaruvuri$' 2>/dev/null | head -n1)
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/\1=/p')"
  # The close button is the caption's last: 32 x 28, 8 px from the right, 10 from the top of
  # the 800 px wide layout, scaled with the window.
  xdotool mousemove $((X + WIDTH - 24 * WIDTH / 800)) $((Y + 24 * WIDTH / 800)) click 1
  for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name '^Dodaruvuri$' 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

run_case() {
  local name=$1; shift
  local devices=()
  for d in "$@"; do devices+=(--device "$d"); done
  echo "case $name: $*"
  rm -f "$work/s.sock"
  "$bin/devsim" --socket "$work/s.sock" "${devices[@]}" 2>"$work/devsim.log" & dpid=$!
  for _ in $(seq 50); do grep -q "devsim: serving" "$work/devsim.log" && break; sleep 0.1; done
  for run in $(seq "$runs"); do
    rm -rf "$work/home" && mkdir -p "$work/home" && mkdir -m 700 "$work/home/bus"
    coproc WAIT { exec "$bin/bench_wait_mapped" Dodaruvuri 30; }
    read -r _ <&"${WAIT[0]}"  # "ready": it listens before corvane starts
    t0=${EPOCHREALTIME/./}
    HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config TMPDIR=$work/home \
      CORVANE_BUS_DIR=$work/home/bus CORVANE_DEVSIM=$work/s.sock "$bin/corvane" & cpid=$!
    t1=""
    read -r t1 <&"${WAIT[0]}"
    wait "$WAIT_PID" 2>/dev/null
    if [ -n "$t1" ]; then
      echo "  run $run: start to shown: $(( (t1 / 1000 - t0) / 1000 )) ms"
    else
      echo "  run $run: the window was not shown"
    fi
    if [ "$run" -lt "$runs" ]; then
      kill $cpid; wait $cpid 2>/dev/null
      continue
    fi
    sleep 5
    echo "  resident memory: $(awk '/VmRSS/ {print $2}' /proc/$cpid/status) kB"
    sample $cpid "shown"
    if hide_to_tray; then
      sleep 2
      sample $cpid "hidden"
    else
      echo "  hidden: the window did not go to the tray"
    fi
    [ -n "${STACKS:-}" ] && gdb -p "$cpid" -batch -ex "thread apply all bt 14" >"$STACKS" 2>&1
    kill $cpid; wait $cpid 2>/dev/null
  done
  kill $dpid; wait $dpid 2>/dev/null
}

if [ -n "${DEVICES:-}" ]; then
  # shellcheck disable=SC2086
  run_case devices $DEVICES
else
  for c in ${CASES:-pad headset}; do
    case $c in
      pad) run_case pad mouse receiver mousepad ;;
      headset) run_case headset mouse receiver mousepad headset ;;
      *) echo "no case '$c' (pad, headset)" ;;
    esac
  done
fi
kill $xpid; wait 2>/dev/null
rm -rf "$work"
