#!/usr/bin/env bash
# What a build costs: a clean build pinned to two cores with ccache off, then the build of a
# fresh clone in another folder with ccache on, after a first clone has filled the cache (what
# CI meets on a machine that just built the project). Prints wall and CPU time of both and the
# cache's hit rate on the second clone.
#
#   bench/build/build_cost.sh [--keep]
#
# Wall time on a shared machine depends on what else runs; user+sys CPU time is the steadier
# figure. HALVIO_BENCH_CORES (default 0,1) picks the cores; the cache is a private one in the
# work folder unless HALVIO_BENCH_CCACHE_DIR names another.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cores="${HALVIO_BENCH_CORES:-0,1}"
ncores=$(( $(tr -cd ',' <<<"$cores" | wc -c) + 1 ))
keep=0
[ "${1:-}" = "--keep" ] && keep=1

work="$(mktemp -d "${TMPDIR:-/tmp}/halvio-build-cost.XXXXXX")"
cleanup() { [ "$keep" -eq 1 ] || rm -rf "$work"; }
trap cleanup EXIT
export CCACHE_DIR="${HALVIO_BENCH_CCACHE_DIR:-$work/ccache}"

clone() { git clone -q --no-hardlinks "$root" "$1"; }

# timed <label> <clone> <cmake args...>: configure and build pinned to the cores; prints one line.
timed() {
    local label="$1" src="$2"
    shift 2
    local t="$work/$label.time"
    /usr/bin/time -f '%e %U %S' -o "$t" taskset -c "$cores" bash -c '
        cmake -S "$0" -B "$0/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${@:2}" >"$0/configure.log" 2>&1 &&
        cmake --build "$0/build" -j "$1" >"$0/build.log" 2>&1' "$src" "$ncores" "$@" ||
        { echo "build failed: $src/build.log" >&2; keep=1; exit 1; }
    read -r wall user sys <"$t"
    awk -v l="$label" -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN {
        printf "%-28s wall %5.1f min   cpu %5.1f min (user %5.1f, sys %4.1f)\n",
            l, w / 60, (u + s) / 60, u / 60, s / 60 }'
}

echo "build cost of $(git -C "$root" rev-parse --short HEAD) on cores $cores ($ncores jobs)"
clone "$work/clean"
timed "clean, ccache off" "$work/clean" -DHALVIO_CCACHE=OFF

clone "$work/first"
# Untimed, so on every core.
echo "filling the cache from a first clone ..."
(cd "$work/first" && cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >configure.log 2>&1 &&
    cmake --build build -j "$(nproc)" >build.log 2>&1) || { echo "build failed: $work/first" >&2; keep=1; exit 1; }

mkdir -p "$work/elsewhere"
clone "$work/elsewhere/second"
# The cache's counters of this build alone, whatever else the cache serves meanwhile.
export CCACHE_STATSLOG="$work/second.stats"
timed "second clone, ccache on" "$work/elsewhere/second"
echo "ccache on the second clone:"
ccache --show-log-stats | sed -n '1,5p'
