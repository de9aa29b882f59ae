# Sourced by the scripts: whether a CMake build folder knows a target.
#   hx_has_target <build folder> <target>
# The target list goes to a file first: a pipe into a grep that stops at the first match would
# break under pipefail whenever cmake is still writing.
hx_has_target() {
  local list
  list=$(mktemp)
  if ! cmake --build "$1" --target help >"$list"; then
    rm -f "$list"
    return 1
  fi
  local found=1
  grep -q "^$2:" "$list" && found=0
  rm -f "$list"
  return $found
}
