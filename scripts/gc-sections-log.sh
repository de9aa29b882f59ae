#!/usr/bin/env bash
# Link launcher: gc-sections-log.sh <log> <link command...>
# Runs the link and writes the command and the linker's "removing unused section" lines to <log>
# (for scripts/unreached.py) instead of the build output; every other line of the linker's
# output passes through.
set -uo pipefail
log=$1
shift
out=$(mktemp)
"$@" >"$out" 2>&1
status=$?
{
  printf 'command:'
  printf ' %q' "$@"
  printf '\n'
  grep -F 'removing unused section ' "$out"
} >"$log.tmp"
mv "$log.tmp" "$log"
grep -vF 'removing unused section ' "$out" >&2
rm -f "$out"
exit $status
