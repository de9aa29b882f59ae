#!/usr/bin/env bash
# hx_has_target under pipefail: a long target list whose match comes first is found every time,
# a missing target is reported missing, and a cmake that fails counts as no target. The cmake
# here is a stand-in that prints a list far larger than a pipe's buffer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../scripts/targets.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/cmake" <<'FAKE'
#!/usr/bin/env bash
[[ "$2" == broken ]] && exit 1
echo "hxonline: phony"
for i in $(seq 1 20000); do echo "target_number_$i: phony"; done
FAKE
chmod +x "$work/cmake"
PATH="$work:$PATH"
failures=0
for round in $(seq 1 20); do
  hx_has_target build hxonline || { echo "round $round: hxonline not found"; failures=$((failures + 1)); }
done
if hx_has_target build hxmissing; then echo "hxmissing found"; failures=$((failures + 1)); fi
if hx_has_target broken hxonline; then echo "a failing cmake gave a target"; failures=$((failures + 1)); fi
[[ $failures -eq 0 ]] && echo "targets_test: passed"
exit $failures
