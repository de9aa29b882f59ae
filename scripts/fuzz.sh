#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
SECONDS_EACH=${1:-20}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DHX_FUZZ=ON -DHX_TESTS=OFF -DHX_BENCH=OFF
cmake --build build/fuzz
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  bin=$(find build/fuzz/fuzz -type f -name "$name" -perm -u+x | head -n 1)
  [[ -n "$bin" ]] || continue
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/
  echo "== $name"
  "$bin" -max_total_time="$SECONDS_EACH" "$work"
  rm -rf "$work"
done
