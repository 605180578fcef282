#!/usr/bin/env bash
# Installs what the tests need (Debian packages, when run as root), then configures, builds
# and runs the whole test suite twice: once normally and once under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak checking. Then the thread test under ThreadSanitizer,
# and a short smoke run of every fuzz target when clang-14 is there.
set -euo pipefail
cd "$(dirname "$0")/.."

# Build tools, test frameworks and the test-only peers (GMP, MPFR, tzdata's leap-second list,
# nlohmann-json to read the tool's JSON output).
packages=(cmake make g++ gcc pkgconf libgtest-dev libgmock-dev libbenchmark-dev
          libgmp-dev libmpfr-dev tzdata nlohmann-json3-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$p")
done
if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
        echo "installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "missing packages (install them or run as root): ${missing[*]}" >&2
    fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
run_suite() { # <build dir> <ctest label filter> <cmake args...>
    local dir=$1 filter=$2
    shift 2
    cmake -S . -B "$dir" -DVUVORIZ_BUILD_TESTS=ON "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 900 $filter
}

echo "== tests =="
# No debug information: it slows compiling and linking, and the failure output of the
# tests names the case without it.
run_suite build/test "" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS=-O2 -DCMAKE_CXX_FLAGS=-O2
echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# the long differential runs (label slow) repeat the default ones at scale: once is enough
run_suite build/asan "-LE slow" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS=-O1 \
    -DCMAKE_CXX_FLAGS=-O1 -DVUVORIZ_SANITIZE=ON

echo "== threads under ThreadSanitizer =="
# Only the thread test (several threads with their own readers, writers and trees at once,
# sharing the value services); the first report stops it, which fails the test.
cmake -S . -B build/tsan -DVUVORIZ_BUILD_TESTS=ON -DVUVORIZ_BUILD_EXAMPLES=OFF \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 -DVUVORIZ_TSAN=ON >/dev/null
cmake --build build/tsan -j"$jobs" --target test_robust_threads
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure --no-tests=error \
    -R '^threads\.'

echo "== fuzz smoke =="
# About 20 seconds per libFuzzer target from its committed corpus; a finding fails the run.
# clang-14 and its fuzzer runtime are not installed here: without them run.sh says so and
# skips.
WXL_FUZZ_BUILD=build/fuzz fuzz/run.sh 20
