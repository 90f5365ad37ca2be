#!/usr/bin/env bash
# Whole-process start-up time of the desktop program: from launch until its main window
# ("Halvio") is mapped on an X display. Runs each launch on a private Xvfb display
# (xvfb-run), polls `xwininfo` until the window is viewable, then stops the program.
#
#   bench/startup/measure.sh [runs] [program]     (defaults: 5, build/host/halvio)
#
# Prints one line per run and the median in milliseconds. Needs xvfb and x11-utils.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runs="${1:-5}"
program="${2:-$root/build/host/halvio}"
timeout_ms="${HALVIO_STARTUP_TIMEOUT_MS:-30000}"

if [ -z "${HALVIO_STARTUP_INNER:-}" ]; then
    for tool in xvfb-run xwininfo; do
        command -v "$tool" >/dev/null || { echo "missing $tool (packages xvfb, x11-utils)" >&2; exit 2; }
    done
    [ -x "$program" ] || { echo "no program at $program (build first)" >&2; exit 2; }
    # One display for all runs; the inner call does the timing.
    exec env HALVIO_STARTUP_INNER=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$runs" "$program"
fi

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The window counts as shown once the X server reports it viewable.
window_shown() {
    xwininfo -root -tree 2>/dev/null | grep -q '"Halvio"' &&
        xwininfo -name Halvio 2>/dev/null | grep -q 'Map State: IsViewable'
}

times=()
for i in $(seq 1 "$runs"); do
    start=$(now_ms)
    QT_QPA_PLATFORM=xcb "$program" >/dev/null 2>&1 &
    pid=$!
    shown=""
    while kill -0 "$pid" 2>/dev/null; do
        if window_shown; then
            shown=$(( $(now_ms) - start ))
            break
        fi
        if [ $(( $(now_ms) - start )) -gt "$timeout_ms" ]; then
            break
        fi
        sleep 0.01
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ -z "$shown" ]; then
        echo "run $i: window not shown within ${timeout_ms} ms (or the program exited)" >&2
        exit 1
    fi
    echo "run $i: ${shown} ms"
    times+=("$shown")
done

median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "start-up to window shown, median of $runs: ${median} ms"
