#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its tools need,
# only those that are missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  libjpeg-dev
  mdbtools mdbtools-dev
  unixodbc unixodbc-dev tdsodbc libsqliteodbc
  python3
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  fonts-arphic-uming fonts-arphic-gbsn00lp
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
