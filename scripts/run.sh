#!/usr/bin/env bash
# Builds the library (release, without tests) and runs the main example program.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVUVORIZ_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
./build/release/examples/check_numbers "$@"
