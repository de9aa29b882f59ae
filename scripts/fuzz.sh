#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs every one for a few seconds on its seed
# corpus, each in a scratch folder. Every target runs to its end; findings are collected and
# listed in one summary (a line per target with its runs per second), and the script exits
# non-zero at the end when any target failed or has no program.
# Usage: scripts/fuzz.sh [seconds per target (default 20)] [target names (default every target)...]
# HX_FUZZ_JOBS=<n> runs n targets at once.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/setup.sh
SECONDS_EACH=${1:-20}
shift || true
BUILD=${HX_FUZZ_BUILD_DIR:-build/fuzz}
# The tests stay configured: the UI-command target is built with their GUI support library.
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DHX_FUZZ=ON -DHX_TESTS=ON -DHX_BENCH=OFF >/dev/null
if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  mapfile -t targets < <(find fuzz/corpus -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
fi
cmake --build "$BUILD" --target "${targets[@]}"

# The text layer's fontconfig keeps its process-wide configuration to the end; that one leak
# (and the graphics drivers' own) is suppressed as in the tests.
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
# An undefined-behaviour finding is reported with its stack (the build does not recover from one).
export UBSAN_OPTIONS=print_stacktrace=1
findings="$ROOT/$BUILD/findings"
rm -rf "$findings"
mkdir -p "$findings"
lines=$(mktemp -d)

# Runs one target on a copy of its corpus; its summary line goes to $lines/<name>.
run_target() {
  local name=$1 bin work status=0 start runs elapsed_ms rate found
  bin=$(find "$BUILD/fuzz" -type f -name "$name" -perm -u+x | head -n 1)
  if [[ -z "$bin" ]]; then
    printf '%-26s NO PROGRAM (not built)\n' "$name" >"$lines/$name"
    return
  fi
  bin=$ROOT/$bin
  work=$(mktemp -d)
  mkdir "$work/corpus" "$work/run"
  cp -r "fuzz/corpus/$name"/. "$work/corpus"/
  start=$(date +%s%N)
  (cd "$work/run" &&
    "$bin" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "$work/corpus") >"$work/log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  runs=${runs:-0}
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
  rate=$((runs * 1000 / (elapsed_ms > 0 ? elapsed_ms : 1)))
  { echo "== $name"; tail -n 3 "$work/log"; } >&2
  if [[ $status -ne 0 ]]; then
    cp "$work/log" "$findings/$name.log"
    found=$(ls "$findings" | grep -c "^$name-" || true)
    printf '%-26s FAILED (exit %d, %s finding file(s), log %s)  %8d runs/s\n' "$name" "$status" "$found" \
      "$BUILD/findings/$name.log" "$rate" >"$lines/$name"
  else
    printf '%-26s ok  %10d runs  %8d runs/s\n' "$name" "$runs" "$rate" >"$lines/$name"
  fi
  rm -rf "$work"
}

# HX_FUZZ_JOBS targets run at once (default 1; each is one process).
jobs_max=${HX_FUZZ_JOBS:-1}
for name in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $jobs_max ]]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=0
echo
echo "== summary (${SECONDS_EACH} s per target, ${jobs_max} at once)"
for name in "${targets[@]}"; do
  cat "$lines/$name"
  grep -qv ' ok ' "$lines/$name" && failed=1
done
rm -rf "$lines"
if [[ $failed -ne 0 ]]; then
  echo "fuzz: findings in $BUILD/findings"
  exit 1
fi
