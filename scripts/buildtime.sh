#!/usr/bin/env bash
# usage: buildtime.sh <source dir> <build dir> [cpus [targets...]]
# A clean CI-configuration build (sanitizers, -Werror, benchmarks, reach check, mold) without
# ccache, 2 jobs pinned to <cpus> (default 2,3), timed as a whole and per step: configure.time,
# build.time and steps.txt (scripts/steptime.sh) land in the build dir. Read them with
# scripts/buildtimes.py <build dir>.
set -euo pipefail
SRC=$(realpath "$1"); B=$2; CPUS=${3:-2,3}; shift 2; shift || true
HERE=$(realpath "$(dirname "$0")")
if [[ -d $B && -n $(ls -A "$B") && ! -f $B/CMakeCache.txt ]]; then
  echo "buildtime.sh: $B is neither empty nor a build folder" >&2; exit 2
fi
rm -rf "$B"; mkdir -p "$B"; B=$(realpath "$B")
export CCACHE_DISABLE=1 HX_STEPTIME_LOG=$B/steps.txt
FLAGS="-Og -g1 -DNDEBUG"
L=$HERE/steptime.sh
/usr/bin/time -o "$B/configure.time" -f "%U %S %e" \
  taskset -c "$CPUS" cmake -S "$SRC" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$FLAGS" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$FLAGS" \
  -DHX_SANITIZE=ON -DHX_WERROR=ON -DHX_BENCH=ON -DHX_REACH=ON -DHX_LINKER=mold \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$L" "-DCMAKE_C_COMPILER_LAUNCHER=$L" \
  "-DCMAKE_CXX_LINKER_LAUNCHER=$L" "-DCMAKE_C_LINKER_LAUNCHER=$L" >"$B/configure.log"
: >"$HX_STEPTIME_LOG"
/usr/bin/time -o "$B/build.time" -f "%U %S %e" \
  nice taskset -c "$CPUS" cmake --build "$B" -j 2 --target "${@:-all}" >"$B/build.log" 2>&1
uptime >>"$B/build.time"
