#!/usr/bin/env bash
# Starts a fresh halvio-backend (as the tests' fixture does), runs the chat benchmark against it
# and stops it again. Usage: bench/chats/chat_open.sh [BUILD_DIR] [ROUNDS] [media]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-5}"
out="$(mktemp -d /tmp/halvio-chat-bench-XXXXXX)"
trap '"$root/tests/backend/fixture/backend_fixture.sh" stop "$out"; rm -rf "$out"' EXIT
"$root/tests/backend/fixture/backend_fixture.sh" start "$build/backend/server/halvio-backend" "$out"
HALVIO_TEST_BACKEND_DIR="$out" QT_LOGGING_RULES='*.debug=false' QT_QPA_PLATFORM=offscreen \
    "$build/bench/chats/bench_chats_open" "$rounds" "${3:-}"
