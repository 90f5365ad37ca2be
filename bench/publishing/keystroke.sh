#!/usr/bin/env bash
# Starts a fresh halvio-backend (as the tests' fixture does), runs the keystroke benchmark of
# both composers against it and stops it again. Usage: bench/publishing/keystroke.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="$(mktemp -d /tmp/halvio-keystroke-bench-XXXXXX)"
trap '"$root/tests/backend/fixture/backend_fixture.sh" stop "$out"; rm -rf "$out"' EXIT
"$root/tests/backend/fixture/backend_fixture.sh" start "$build/backend/server/halvio-backend" "$out"
# A home of its own, so the boxes written on each key are this run's alone.
HOME="$out" HALVIO_TEST_BACKEND_DIR="$out" QT_QPA_PLATFORM=offscreen \
    QT_LOGGING_RULES='*.debug=false' "$build/bench/publishing/bench_publishing_keystroke"
