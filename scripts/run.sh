#!/usr/bin/env bash
# Runs the client against local servers on this machine: installs what is missing, builds,
# generates the demo data set, starts the local log-in, world and zone servers and the web host
# of the facts page (loopback only), prints the test account and starts the client in the demo
# data folder. Stopping the client stops the servers.
#   bash scripts/run.sh [--headless [--size 800|1024]]
# --headless runs under SDL's offscreen driver, for machines without a display: tools/hxdrive
# drives the client through character selection into the world, saves the screenshots into the
# build folder, prints the start-up figures (also written to demo-shots/startup.txt) and exits 0
# when the world showed. --size picks the screen size of the headless run (default 800 x 600).
# The test password is HXSERVER_PASSWORD (default "hxdemo"); it is printed here and never
# written to a file.
set -euo pipefail
cd "$(dirname "$0")/.."

HEADLESS=0
SIZE=800
usage() { echo "usage: bash scripts/run.sh [--headless [--size 800|1024]]" >&2; exit 2; }
while [[ $# -gt 0 ]]; do
  case "$1" in
    --headless) HEADLESS=1 ;;
    --size)
      [[ $# -ge 2 && ( "$2" == 800 || "$2" == 1024 ) ]] || usage
      SIZE=$2
      shift ;;
    *) usage ;;
  esac
  shift
done
if [[ $HEADLESS -eq 0 && $SIZE != 800 ]]; then usage; fi

bash scripts/setup.sh

BUILD=${HX_BUILD_DIR:-build/run}
JOBS=$(( $(nproc) > 4 ? 4 : $(nproc) ))
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
# Configured once: later builds re-run CMake by themselves when a CMake file changed (a configure
# on every start took about 9 s of a start on a loaded machine).
if [[ ! -f "$BUILD/build.ninja" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHX_TESTS=OFF >/dev/null
fi

source scripts/targets.sh
HAVE_CLIENT=0
if hx_has_target "$BUILD" hxonline; then HAVE_CLIENT=1; fi
TARGETS=(hxserver demo_data)
if [[ $HAVE_CLIENT -eq 1 ]]; then TARGETS+=(hxonline hxdrive); fi
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"

DEMO="$BUILD/demo"
# The facts page's web host: the port of the demo configuration's first web host.
WEB_HOST=$(awk '!/^[[:space:]]*\/\// && NF { print $1; exit }' "$DEMO/ForumList.txt")
WEB_PORT=${WEB_HOST##*:}
if ! [[ "$WEB_PORT" =~ ^[0-9]+$ ]]; then
  echo "run: $DEMO/ForumList.txt names no web host with a port" >&2
  exit 1
fi
export HXSERVER_PASSWORD=${HXSERVER_PASSWORD:-hxdemo}
ACCOUNT=${HXSERVER_ACCOUNT:-demo}
SERVER_LOG="$BUILD/hxserver.log"
# The zones: the demo world's characters and monsters, and its second zone behind the gate.
"$BUILD/tools/hxserver/hxserver" --account "$ACCOUNT" --record "$BUILD/hxserver-record.txt" --web-port "$WEB_PORT" \
  --zones tools/hxdemo/source/zones.txt >"$SERVER_LOG" 2>&1 &
SERVER_PID=$!
stop_servers() {
  if kill -0 "$SERVER_PID" 2>/dev/null; then
    kill -TERM "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    echo "run: local servers stopped"
  fi
}
trap stop_servers EXIT
trap "exit 130" INT TERM

for _ in $(seq 1 100); do
  grep -q 'ready$' "$SERVER_LOG" 2>/dev/null && break
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then
    cat "$SERVER_LOG" >&2
    echo "run: the local servers did not start" >&2
    exit 1
  fi
  sleep 0.05
done
grep -q 'ready$' "$SERVER_LOG" || { cat "$SERVER_LOG" >&2; echo "run: the local servers did not get ready" >&2; exit 1; }
cat "$SERVER_LOG"
echo "run: test account: $ACCOUNT  password: $HXSERVER_PASSWORD"

if [[ $HAVE_CLIENT -eq 0 ]]; then
  echo "run: the build folder $BUILD has no hxonline target; stopping the servers" >&2
  exit 1
fi

CLIENT="$(cd "$BUILD" && pwd)/app/hxonline"
# The launch tokens the build wrote: the updater's token, and the one that allows a second copy.
mapfile -t TOKENS < "$BUILD/launch-tokens.txt"
if [[ $HEADLESS -eq 0 ]]; then
  (cd "$DEMO" && "$CLIENT" "${TOKENS[@]}")
  exit $?
fi

# Headless: hxdrive runs the client in-process under SDL's offscreen driver and drives it as a
# player would, from the title through log-in, the world list and character selection into the
# world, saving each screen into $BUILD/demo-shots; it exits 0 when the world showed.
export SDL_VIDEODRIVER=offscreen EGL_PLATFORM=surfaceless ALSOFT_DRIVERS=null
rm -f "$DEMO/BRGEngineLog.txt"
if "$BUILD/tools/hxdrive/hxdrive" --data "$DEMO" --shots "$BUILD/demo-shots" --account "$ACCOUNT" --size "$SIZE"; then
  echo "run: the client entered the world headless; screenshots in $BUILD/demo-shots"
  exit 0
fi
echo "run: the headless drive failed (see $DEMO/BRGEngineLog.txt)" >&2
exit 1
