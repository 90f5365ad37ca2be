#!/usr/bin/env bash
# Starts a fresh halvio-backend (as the tests' fixture does), runs the hub benchmark against it
# and stops it again. Usage: bench/communities/community_hub.sh [BUILD_DIR] [ROUNDS]
# (BENCH names another benchmark of this folder to run the same way.)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-5}"
out="$(mktemp -d /tmp/halvio-community-bench-XXXXXX)"
trap '"$root/tests/backend/fixture/backend_fixture.sh" stop "$out"; rm -rf "$out"' EXIT
"$root/tests/backend/fixture/backend_fixture.sh" start "$build/backend/server/halvio-backend" "$out"
HALVIO_TEST_BACKEND_DIR="$out" QT_LOGGING_RULES='*.debug=false' QT_QPA_PLATFORM=offscreen \
    ${HALVIO_BENCH_WRAP:-} "$build/bench/communities/${BENCH:-bench_community_hub}" "$rounds"
