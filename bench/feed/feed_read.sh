#!/usr/bin/env bash
# Starts a fresh halvio-backend (as the tests' fixture does), runs the feed read benchmark
# against it and stops it again. Usage: bench/feed/feed_read.sh [BUILD_DIR] [ROUNDS] [POSTS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-20}"
posts="${3:-10000}"
out="$(mktemp -d /tmp/halvio-feed-read-bench-XXXXXX)"
trap '"$root/tests/backend/fixture/backend_fixture.sh" stop "$out"; rm -rf "$out"' EXIT
"$root/tests/backend/fixture/backend_fixture.sh" start "$build/backend/server/halvio-backend" "$out"
HALVIO_TEST_BACKEND_DIR="$out" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*.debug=false' \
    ${HALVIO_BENCH_WRAP:-} "$build/bench/feed/bench_feed_read" "$rounds" "$posts"
