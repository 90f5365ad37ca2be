#!/usr/bin/env bash
# Cold start of halvio to its first painted frame on the local default settings.
# Usage: bench/app/cold_start.sh [runs]  (HALVIO_BUILD_DIR selects the build; default build/)
# Prints the in-process time to the first frame and the whole-process wall time of each run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${HALVIO_BUILD_DIR:-$root/build}"
runs="${1:-5}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export HALVIO_EXIT_AFTER_FIRST_FRAME=1
for i in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    frame=$(timeout 60 "$build/host/halvio" | sed -n 's/^first-frame-ms //p')
    end=$(date +%s%N)
    echo "run $i: first frame ${frame:-?} ms in process, $(((end - start) / 1000000)) ms wall"
done
