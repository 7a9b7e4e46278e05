#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-webengine-dev qt6-svg-dev
  libsqlcipher-dev libssl-dev libpq-dev postgresql
  libxlsxwriter-dev libfreexl-dev libminizip-dev zlib1g-dev
  qt6-translations-l10n fonts-noto-cjk xvfb xauth x11-apps imagemagick
  libreoffice-calc libreoffice-writer python3-uno poppler-utils
  libclang-rt-14-dev clang lld
  dpkg-dev desktop-file-utils appstream
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
