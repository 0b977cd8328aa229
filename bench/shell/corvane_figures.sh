#!/bin/bash
# corvane's start-up time (start to the window mapped), resident memory and load over 30 s,
# under a private Xvfb with devsim playing the mouse on its cable, the receiver, the mouse pad
# and the headset. Run from the build's bin folder: ./bench_corvane_figures.sh [runs]
# IDLE_SECONDS sets the sampling time; PER_THREAD=1 lists each thread's share (with its
# voluntary wake-ups per second); DEVICES="mouse mousepad" picks other simulated devices;
# STACKS=FILE saves every thread's stack at the end (needs gdb), to tell the threads apart.
set -u
bin=$(cd "$(dirname "$0")" && pwd)
runs=${1:-1}
idle=${IDLE_SECONDS:-30}
hz=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/corvane-figures-XXXXXX)
exec 3>"$work/xvfb.display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/xvfb.display")"
devices=()
for d in ${DEVICES:-mouse receiver mousepad headset}; do devices+=(--device "$d"); done
"$bin/devsim" --socket "$work/s.sock" "${devices[@]}" 2>"$work/devsim.log" & dpid=$!
for _ in $(seq 50); do grep -q "devsim: serving" "$work/devsim.log" && break; sleep 0.1; done

cpu_of() { awk '{print $14 + $15}' "$1" 2>/dev/null || echo 0; }
# Nanoseconds the scheduler ran the process's threads: finer than the 1/100 s ticks of stat.
ran_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
wakes_of() { awk '/^voluntary_ctxt_switches/ {print $2}' "$1" 2>/dev/null || echo 0; }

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
    echo "run $run: start to shown: $(( (t1 / 1000 - t0) / 1000 )) ms"
  else
    echo "run $run: the window was not shown"
  fi
  if [ "$run" -lt "$runs" ]; then
    kill $cpid; wait $cpid 2>/dev/null
    continue
  fi
  sleep 5
  echo "resident memory: $(awk '/VmRSS/ {print $2}' /proc/$cpid/status) kB"
  declare -A before=() woken=()
  for t in /proc/$cpid/task/*; do before[${t##*/}]=$(cpu_of "$t/stat"); woken[${t##*/}]=$(wakes_of "$t/status"); done
  a=$(cpu_of /proc/$cpid/stat)
  ra=$(ran_ns $cpid)
  sleep "$idle"
  b=$(cpu_of /proc/$cpid/stat)
  rb=$(ran_ns $cpid)
  echo "load with the devices bound: $(echo "scale=3; ($b - $a) * 100 / $hz / $idle" | bc) % of one core" \
       "($((b - a)) ticks of 1/$hz s in $idle s)"
  echo "  by the scheduler's run time: $(echo "scale=3; ($rb - $ra) / 10000000 / $idle" | bc) % of one core"
  if [ "${PER_THREAD:-0}" = 1 ]; then
    for t in /proc/$cpid/task/*; do
      id=${t##*/}
      d=$(( $(cpu_of "$t/stat") - ${before[$id]:-0} ))
      w=$(( $(wakes_of "$t/status") - ${woken[$id]:-0} ))
      echo "  thread $id ($(cat $t/comm 2>/dev/null)): $d ticks, $(echo "scale=1; $w / $idle" | bc) wake-ups/s"
    done
  fi
  [ -n "${STACKS:-}" ] && gdb -p "$cpid" -batch -ex "thread apply all bt 14" >"$STACKS" 2>&1
  kill $cpid; wait $cpid 2>/dev/null
done
kill $dpid $xpid; wait 2>/dev/null
rm -rf "$work"
