#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each of them, or only those named:
#   ./scripts/bench.sh [family...]      e.g. ./scripts/bench.sh units bigint
# Peers are benchmark-only dependencies; missing Debian packages are installed as root.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++ libbenchmark-dev libgmp-dev libudunits2-dev libfast-float-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$p")
done
if ((${#missing[@]})) && [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVUVORIZ_BUILD_BENCH=ON \
      -DVUVORIZ_BUILD_TESTS=OFF -DVUVORIZ_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/bench -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
families=("$@")
if ((${#families[@]} == 0)); then
    for b in build/bench/bench/bench_*; do families+=("${b##*/bench_}"); done
fi
for f in "${families[@]}"; do
    echo "== $f =="
    "build/bench/bench/bench_$f" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
