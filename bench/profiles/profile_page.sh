#!/usr/bin/env bash
# Starts a fresh halvio-backend (as the tests' fixture does), runs the profile page benchmark
# against it and stops it again.
# Usage: bench/profiles/profile_page.sh [BUILD_DIR] [ROUNDS] [DELAY_MS]
# With DELAY_MS the program reaches the backend through a relay that holds each direction's data
# that long (a backend a round trip of twice DELAY_MS away).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-10}"
delay="${3:-}"
out="$(mktemp -d /tmp/halvio-profile-page-bench-XXXXXX)"
proxy=""
cleanup() {
    [ -n "$proxy" ] && kill "$proxy" 2>/dev/null || true
    "$root/tests/backend/fixture/backend_fixture.sh" stop "$out"
    rm -rf "$out" "$out-far"
}
trap cleanup EXIT
"$root/tests/backend/fixture/backend_fixture.sh" start "$build/backend/server/halvio-backend" "$out"
dir="$out"
if [ -n "$delay" ]; then
    cp -r "$out" "$out-far"
    port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    target="$(python3 - "$out-far/backend.json" "$port" <<'PY'
import json, sys
path, port = sys.argv[1], sys.argv[2]
config = json.load(open(path))
target = config["url"].rsplit(":", 1)[1]
config["url"] = "http://127.0.0.1:" + port
json.dump(config, open(path, "w"))
print(target)
PY
)"
    python3 "$root/bench/tools/delay_proxy.py" "$port" 127.0.0.1 "$target" "$delay" &
    proxy=$!
    sleep 0.5
    dir="$out-far"
    echo "backend reached through a relay holding each direction ${delay} ms"
fi
HALVIO_TEST_BACKEND_DIR="$dir" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*.debug=false' \
    "$build/bench/profiles/bench_profile_page" "$rounds"
