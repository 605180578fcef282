#!/usr/bin/env bash
# Builds the library, the wexlan tool and the examples (release, without tests), then runs
# the tool on the example document: check it, format it, read a value converted to feet.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVUVORIZ_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
wexlan=./build/release/tools/wexlan/wexlan
doc=examples/config.wxl
echo "\$ wexlan check --strict $doc"
"$wexlan" check --strict "$doc" && echo "ok"
echo "\$ wexlan fmt $doc"
"$wexlan" fmt "$doc"
echo "\$ wexlan get $doc .height --to ft"
"$wexlan" get "$doc" .height --to ft
echo "\$ wexlan get $doc .speed --to m/s"
"$wexlan" get "$doc" .speed --to m/s
