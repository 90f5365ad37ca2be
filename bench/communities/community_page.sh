#!/usr/bin/env bash
# The community page benchmark on a fresh halvio-backend, started and stopped as for the hub's.
# Usage: bench/communities/community_page.sh [BUILD_DIR] [ROUNDS]
BENCH=bench_community_page exec "$(dirname "$0")/community_hub.sh" "$@"
