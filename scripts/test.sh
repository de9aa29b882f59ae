#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: a normal build with
# warnings as errors, then the same suite under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

JOBS=$(nproc)
export SDL_VIDEODRIVER=offscreen
export EGL_PLATFORM=surfaceless
export ALSOFT_DRIVERS=null

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHX_WERROR=ON "$@"
  cmake --build "$dir" -j "$JOBS"
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 600
}

run_suite build/test
if [[ "${HX_SKIP_SANITIZE:-0}" != "1" ]]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
    run_suite build/sanitize -DHX_SANITIZE=ON -DHX_BENCH=OFF
fi
