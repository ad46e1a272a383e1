#!/usr/bin/env bash
# Installs what is missing, builds the emulator and starts it on the data directory in run/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_missing $RUN_PACKAGES

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"

# The shipped data is copied once; later runs keep the pilot's models and settings.
if [ ! -d run/filesystem/kx12 ]; then
    mkdir -p run/filesystem
    cp -r filesystem/kx12 run/filesystem/kx12
    echo "Data directory: $(pwd)/run/filesystem/kx12 (copied from the shipped defaults)"
else
    echo "Data directory: $(pwd)/run/filesystem/kx12"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found (DISPLAY is not set): the emulator needs a graphical session to open its window."
    echo "The build is ready in build/tarvex; start it from a desktop session, e.g. with: cd run && ../build/tarvex"
    exit 1
fi

cd run
exec ../build/tarvex
