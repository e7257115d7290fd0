#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs the benchmarks against a private Dovecot server.
# Usage: bench/run.sh [runs-per-size]             the POP3 check benchmark
#        bench/run.sh resources [options...]      the program's resource benchmarks
#                                                 (options: bench/resource_bench.py --help)
#        bench/run.sh tray [PROGRAM]              the tray's cost on the bus, blinking and idle
#                                                 (VELMO_BENCH_SECONDS shortens the minute)
#        bench/run.sh slow [runs] [trace]         the checks over a slow link (default 3 runs)
# Build folder: $VELMO_BENCH_BUILD, default build-bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMO_BENCH_BUILD:-$root/build-bench}"

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=
if [ "${1:-}" = resources ]; then
  shift
  cmake --build "$build" --target velmo bench_first_check bench_bare_window bench_map_watch -j2
  exec python3 "$root/bench/resource_bench.py" "$build" "$@"
fi
if [ "${1:-}" = tray ]; then
  shift
  cmake --build "$build" --target velmo bench_tray_blink -j2
  exec "$build/bench/bench_tray_blink" "$@"
fi
if [ "${1:-}" = slow ]; then
  cmake --build "$build" --target bench_pop3_check -j2
  exec "$build/bench/bench_pop3_check" "${2:-3}" slow "${@:3}"
fi
cmake --build "$build" --target bench_pop3_check -j2
"$build/bench/bench_pop3_check" "$@"
