#!/usr/bin/env bash
# Whole-process start-up time of the desktop program, from launch until its first page (the
# login page, or the home shell with a saved session) has been painted, beside a bare Qt
# window with one Arabic label measured in the same run.
#
# The window is found by the program's own signal, not by its title: started with
# HALVIO_EXIT_AFTER_FIRST_FRAME=1 it prints "halvio-first-page <page> <ms>" once that page is
# painted and quits; the script times from launch to that line (the whole process: loader,
# Qt, stores, backend client, theme, first page).
#
#   bench/startup/measure.sh [runs] [platform]        (defaults: 5, both "offscreen" and "xcb")
#
# HALVIO_BUILD_DIR picks the build folder (default build/). HALVIO_STARTUP_CPUS (a taskset list,
# "4-7") runs every launch on those processors only. The xcb runs use a private Xvfb display
# (xvfb-run). Prints one line per run and the medians, and the ratio to the baseline.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runs="${1:-5}"
platforms="${2:-offscreen xcb}"
build="${HALVIO_BUILD_DIR:-$root/build}"
program="$build/host/halvio"
baseline="$build/bench/startup/halvio_bench_bare_window"
timeout_s="${HALVIO_STARTUP_TIMEOUT_S:-30}"

for exe in "$program" "$baseline"; do
    [ -x "$exe" ] || { echo "no program at $exe (build first)" >&2; exit 2; }
done

if [ -z "${HALVIO_STARTUP_INNER:-}" ] && [[ " $platforms " == *" xcb "* ]]; then
    command -v xvfb-run >/dev/null || { echo "missing xvfb-run (package xvfb)" >&2; exit 2; }
    # One display for all runs; the inner call does the timing.
    exec env HALVIO_STARTUP_INNER=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$runs" "$platforms"
fi

# A data folder of its own, so the run neither reads nor changes the user's stores.
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

now_ns() { date +%s%N; }

# The processor time of a launch (user + system) moves far less with the machine's load than
# the wall time; the build's meter measures it to the microsecond.
cpu_meter="$build/bench/startup/halvio_bench_cpu_time"
cpu_timer=()
[ -x "$cpu_meter" ] && cpu_timer=("$cpu_meter" "$data/cpu")
pinned=()
[ -n "${HALVIO_STARTUP_CPUS:-}" ] && pinned=(taskset -c "$HALVIO_STARTUP_CPUS")

# Runs one launch; prints the milliseconds from launch to the program's first-page line, the
# processor milliseconds of the whole launch ("-" without the meter) and of the start-up alone
# (every thread until the first page, as the program counts it), the page and the program's own
# figure.
measure_once() {
    local platform="$1" exe="$2" start line="" text end=0 cpu="-" cpu_first="-" fd pid
    rm -f "$data/cpu"
    start=$(now_ns)
    exec {fd}< <(env QT_QPA_PLATFORM="$platform" HALVIO_EXIT_AFTER_FIRST_FRAME=1 \
        XDG_DATA_HOME="$data/share" XDG_CONFIG_HOME="$data/config" XDG_CACHE_HOME="$data/cache" \
        "${pinned[@]}" "${cpu_timer[@]}" timeout "$timeout_s" "$exe" 2>/dev/null)
    pid=$!
    # The clock stops at the line, not when the process has ended: quitting is not start-up.
    while IFS= read -r -u "$fd" text; do
        # The program's own processor time up to its first page, printed just before the line.
        [[ "$text" == "halvio-first-page-cpu "* ]] && cpu_first="${text#halvio-first-page-cpu }"
        if [[ "$text" == "halvio-first-page "* ]]; then
            end=$(now_ns)
            line="$text"
            break
        fi
    done
    # The launch ends before the next one starts, so two never overlap.
    cat <&"$fd" >/dev/null
    exec {fd}<&-
    wait "$pid" 2>/dev/null || true
    if [ -z "$line" ]; then
        echo "no first page from $exe on $platform within ${timeout_s} s" >&2
        return 1
    fi
    [ -s "$data/cpu" ] && cpu=$(awk '{ printf "%.1f", $1 + $2 }' "$data/cpu")
    echo "$(( (end - start) / 1000000 )) $cpu $cpu_first ${line#halvio-first-page }"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for platform in $platforms; do
    app_times=()
    bare_times=()
    app_cpus=()
    bare_cpus=()
    app_firsts=()
    bare_firsts=()
    for i in $(seq 1 "$runs"); do
        # Alternate the two so machine load falls on both alike.
        read -r bare bare_cpu bare_first _ bare_inner < <(measure_once "$platform" "$baseline")
        read -r app app_cpu app_first page app_inner < <(measure_once "$platform" "$program")
        echo "$platform run $i: halvio ${app} ms to $page (in-process ${app_inner} ms, processor ${app_cpu} ms, to the page ${app_first} ms), bare window ${bare} ms (in-process ${bare_inner} ms, processor ${bare_cpu} ms, to the page ${bare_first} ms)"
        app_times+=("$app")
        bare_times+=("$bare")
        app_cpus+=("$app_cpu")
        bare_cpus+=("$bare_cpu")
        app_firsts+=("$app_first")
        bare_firsts+=("$bare_first")
    done
    app_median=$(printf '%s\n' "${app_times[@]}" | median)
    bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
    ratio=$(awk -v a="$app_median" -v b="$bare_median" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    echo "$platform: start to first painted page, median of $runs: halvio ${app_median} ms, bare Qt window ${bare_median} ms, ratio ${ratio}"
    if [ "${#cpu_timer[@]}" -gt 0 ]; then
        app_cpu_median=$(printf '%s\n' "${app_cpus[@]}" | median)
        bare_cpu_median=$(printf '%s\n' "${bare_cpus[@]}" | median)
        cpu_ratio=$(awk -v a="$app_cpu_median" -v b="$bare_cpu_median" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
        echo "$platform: processor time of the launch, median of $runs: halvio ${app_cpu_median} ms, bare Qt window ${bare_cpu_median} ms, ratio ${cpu_ratio}"
    fi
    app_first_median=$(printf '%s\n' "${app_firsts[@]}" | median)
    bare_first_median=$(printf '%s\n' "${bare_firsts[@]}" | median)
    first_ratio=$(awk -v a="$app_first_median" -v b="$bare_first_median" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    echo "$platform: processor time to the first page (every thread), median of $runs: halvio ${app_first_median} ms, bare Qt window ${bare_first_median} ms, ratio ${first_ratio}"
done
[ -n "${HALVIO_STARTUP_CPUS:-}" ] && echo "on processors $HALVIO_STARTUP_CPUS"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
