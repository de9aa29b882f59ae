#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the fuzz targets need.
# Idempotent: returns at once when every package is already installed.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev python3-clang-14
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libopenal-dev libcrypt-dev liblzo2-dev libvorbis-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core fonts-wqy-microhei
  fonts-liberation2 fonts-arphic-uming
  libpng-dev zlib1g-dev libjpeg-dev
  sox libsox-fmt-base xvfb xauth
  libenet-dev
  liblitehtml-dev libcurl4-openssl-dev
  python3 binutils mold
)

# One query for them all: a query for each took about 11 s of a start on a loaded machine.
installed=$'\n'$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)$'\n'
missing=()
for p in "${PACKAGES[@]}"; do
  [[ "$installed" == *$'\n'"$p install ok installed"$'\n'* ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
