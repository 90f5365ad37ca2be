#!/usr/bin/env bash
# Starts a fresh halvio-backend (as the tests' fixture does), runs the idle-screens benchmark
# against it and stops it again.
# Usage: bench/idle/idle_screens.sh [BUILD_DIR] [SECONDS] [PLATFORM]   (defaults: build/, 10, offscreen)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-10}"
platform="${3:-offscreen}"
out="$(mktemp -d /tmp/halvio-idle-bench-XXXXXX)"
trap '"$root/tests/backend/fixture/backend_fixture.sh" stop "$out"; rm -rf "$out"' EXIT
"$root/tests/backend/fixture/backend_fixture.sh" start "$build/backend/server/halvio-backend" "$out"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
run=(env HALVIO_TEST_BACKEND_DIR="$out" QT_QPA_PLATFORM="$platform" QT_LOGGING_RULES='*.debug=false'
    "$build/bench/idle/bench_idle_screens" "$seconds")
if [ "$platform" = xcb ]; then
    xvfb-run -a -s "-screen 0 1600x1000x24" "${run[@]}"
else
    # The offscreen platform's note on every new top-level window says nothing here.
    "${run[@]}" 2> >(grep -v 'propagateSizeHints' >&2)
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
