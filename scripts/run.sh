#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
if [ -f scripts/examples.sh ]; then bash scripts/examples.sh; fi
exec ./build/velk2mardon "$@"
