#!/usr/bin/env bash
# Starts a fresh halvio-backend with its media server (as the tests' fixture does), runs the live
# delay benchmark against it and stops both again. Usage: bench/live/live_delay.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-15}"
out="$(mktemp -d /tmp/halvio-live-bench-XXXXXX)"
trap '"$root/tests/backend/fixture/backend_fixture.sh" stop "$out"; rm -rf "$out"' EXIT
"$root/tests/backend/fixture/backend_fixture.sh" start "$build/backend/server/halvio-backend" "$out"
HALVIO_TEST_BACKEND_DIR="$out" QT_LOGGING_RULES='*.debug=false' QT_QPA_PLATFORM=offscreen \
    "$build/bench/live/bench_live_delay" "$seconds"
