#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets of tests/fuzz (clang, libFuzzer, ASan + UBSan) in
# build-fuzz and runs each for a bounded time on a scratch copy of its seeds
# (tests/fuzz/corpus/<target>; nothing is written into the repository). Fails
# on any crash, leak, time-out, memory overrun or sanitizer report, and then
# keeps the scratch folder with the log and the input that failed.
# Usage: tools/fuzz.sh [target...]   (every target when none is named)
# Environment: VELMO_FUZZ_SECONDS, the run time of each target (default 60).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${VELMO_FUZZ_SECONDS:-60}"
targets=(fuzz_pop3_session fuzz_inifile fuzz_strtoint fuzz_mailbox_name)
[ $# -gt 0 ] && targets=("$@")
build="$root/build-fuzz"

bash "$root/tools/install-deps.sh" fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVELMO_FUZZ=ON -DBUILD_TESTING=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build" --target "${targets[@]}"

# Scratch on tmpfs when there is one: the targets write files at every run.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm="${TMPDIR:-/tmp}"
scratch="$(mktemp -d "$shm/velmo-fuzz.XXXXXX")"
failed=()
for target in "${targets[@]}"; do
  work="$scratch/$target"
  mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
  cp -R "$root/tests/fuzz/corpus/$target/." "$work/corpus/"
  status=0
  (cd "$work" && VELMO_FUZZ_TMPDIR="$work/tmp" \
     ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/" corpus \
     >"$work/log" 2>&1) || status=$?
  # The last status line: "#<runs> DONE cov: <n> ft: <n> corp: <n>/<size> ... exec/s: <n> ..."
  last="$(grep -E '^#[0-9]+' "$work/log" | tail -n 1 || true)"
  runs="$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")"
  cov="$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")"
  features="$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")"
  corpus="$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$last")"
  rate="$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+)/\1/p' "$work/log")"
  report="$(grep -E 'ERROR: |runtime error:|property failed|WARNING: .*Sanitizer' "$work/log" | head -n 1 || true)"
  if [ "$status" -ne 0 ] || [ -n "$report" ] || [ -n "$(ls -A "$work/artifacts")" ]; then
    failed+=("$target")
    echo "$target: FAILED (exit $status) ${report:-}; log and input in $work" >&2
    tail -n 40 "$work/log" >&2
  else
    echo "$target: ok, ${runs:-?} runs in ${seconds} s (${rate:-?} exec/s), coverage ${cov:-?} edges, ${features:-?} features, corpus ${corpus:-?}"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]} (scratch kept in $scratch)" >&2
  exit 1
fi
rm -rf "$scratch"
