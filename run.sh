#!/usr/bin/env bash
# Installs what is missing, builds Marlowen and opens the demo album, or the
# album given: ./run.sh [ALBUM].
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
marlowen_install_deps build

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLOWEN_TESTS=OFF >/dev/null
cmake --build build --parallel

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: run it under a virtual X server with  xvfb-run -a -s '-screen 0 1280x800x24' ./run.sh"
    exit 1
fi
# The program reads one album from its command line.
[ $# -gt 0 ] || set -- "$PWD/build/bin/Albums/Demo.alb"
exec build/bin/marlowen "$@"
