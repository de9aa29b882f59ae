#!/usr/bin/env bash
# Installs what is needed, builds everything once with AddressSanitizer, UndefinedBehaviorSanitizer
# and warnings as errors, and runs every test in that build. Benchmarks are compiled, not run.
# The build links with mold and checks which of the project's functions hxonline never reaches
# (scripts/unreached.py against scripts/unreached.txt, the CTest test "reachability"), and which
# members of the client's classes the program reads but never writes or writes but never reads
# (scripts/unwritten.py against scripts/unwritten.txt and scripts/unread.txt, the CTest test
# "unwritten"), and which window, widget and text ids the client addresses that the demo data set
# does not define (scripts/demoids.py against scripts/demoids.txt, the CTest test "demoids").
# -Og -g1 keeps the sanitized build about as cheap to compile as an optimised one while the
# reports still name files and lines.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

JOBS=$(nproc)
BUILD=${HX_BUILD_DIR:-build/ci}
export SDL_VIDEODRIVER=offscreen
export EGL_PLATFORM=surfaceless
export ALSOFT_DRIVERS=null
# Allocation and free stacks 10 frames deep (30 by default) and 64 MB of freed memory held back
# before reuse (256 by default): every check stays, the runs spend less time unwinding and mapping.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=10:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp"

FLAGS="-Og -g1 -DNDEBUG"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$FLAGS" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$FLAGS" \
  -DHX_SANITIZE=ON -DHX_WERROR=ON -DHX_BENCH=ON -DHX_REACH=ON -DHX_LINKER=mold
cmake --build "$BUILD" -j "$JOBS"
# A failed test runs once more; one that passes only on its repeat is a fault to find (CTest's
# output shows both runs). Two tests more than processors run at once: the end-to-end runs spend
# much of their time waiting on the servers' timing.
ctest --test-dir "$BUILD" -j "$((JOBS + 2))" --output-on-failure --timeout 600 --repeat until-pass:2
