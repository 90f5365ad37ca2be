#!/usr/bin/env bash
# Starts a fresh halvio-backend (as the tests' fixture does), runs the restyle benchmark against
# it and stops it again. Usage: bench/settings/settings.sh [BUILD_DIR] [ROUNDS] [--all-alive]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-20}"
shift $(($# < 2 ? $# : 2))
out="$(mktemp -d /tmp/halvio-settings-bench-XXXXXX)"
trap '"$root/tests/backend/fixture/backend_fixture.sh" stop "$out"; rm -rf "$out"' EXIT
"$root/tests/backend/fixture/backend_fixture.sh" start "$build/backend/server/halvio-backend" "$out"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# A home of its own: the test-mode preferences other benches leave (megabytes of offline copies)
# would be written again on every save timed here.
HOME="$out" HALVIO_TEST_BACKEND_DIR="$out" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*.debug=false' \
    "$build/bench/settings/bench_settings_restyle" "$rounds" "$@"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
