#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
[ -x scripts/examples.sh ] && bash scripts/examples.sh
exec ./build/velk2mardon "$@"
