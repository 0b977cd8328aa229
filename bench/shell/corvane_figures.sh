#!/bin/bash
# corvane's start-up time (start to the window shown), resident memory and load over 20 s,
# under a private Xvfb with devsim playing the mouse on its cable, the receiver, the mouse pad
# and the headset. Run from the build's bin folder: ./bench_corvane_figures.sh
set -u
bin=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/corvane-figures-XXXXXX)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 & xpid=$!
sleep 0.5
"$bin/devsim" --socket "$work/s.sock" --device mouse --device receiver --device mousepad --device headset \
  2>"$work/devsim.log" & dpid=$!
for _ in $(seq 50); do grep -q "devsim: serving" "$work/devsim.log" && break; sleep 0.1; done
export DISPLAY=$display HOME=$work XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config TMPDIR=$work \
  CORVANE_BUS_DIR=$work/bus CORVANE_DEVSIM=$work/s.sock
t0=$(date +%s%N)
"$bin/corvane" & cpid=$!
xdotool search --sync --onlyvisible --name '^Dodaruvuri$' >/dev/null 2>&1
t1=$(date +%s%N)
echo "start to shown: $(( (t1 - t0) / 1000000 )) ms"
sleep 5
echo "resident memory: $(awk '/VmRSS/ {print $2}' /proc/$cpid/status) kB"
hz=$(getconf CLK_TCK)
a=$(awk '{print $14 + $15}' /proc/$cpid/stat)
sleep 20
b=$(awk '{print $14 + $15}' /proc/$cpid/stat)
echo "load with the devices bound: $(echo "scale=2; ($b - $a) * 100 / $hz / 20" | bc) % of one core"
kill $cpid; wait $cpid 2>/dev/null
kill $dpid $xpid; wait 2>/dev/null
rm -rf "$work"
