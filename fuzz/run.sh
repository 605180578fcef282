#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one in turn for a while.
#
#   fuzz/run.sh [seconds per target, default 20] [target ...]   (all targets when none given)
#
# Each target starts from its committed corpus (fuzz/corpus/<target>, read only) and keeps
# what it finds in <build>/work/<target>; crashes go to <build>/artifacts/. The build dir is
# $WXL_FUZZ_BUILD, default build-fuzz. Exits non-zero when a target fails (a crash, a
# sanitizer report, a broken property, a leak, a timeout or running out of memory: anything
# libFuzzer reports as a finding); does nothing (successfully) when clang-14 or its libFuzzer
# runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
build=${WXL_FUZZ_BUILD:-build-fuzz}
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(reader roundtrip dom stream units scalar bigint bigfloat time)
fi

if ! command -v clang++-14 >/dev/null; then
    echo "clang++-14 not found: fuzzing skipped (apt-get install clang-14 libclang-rt-14-dev)"
    exit 0
fi
# The runtime comes in its own package: without it no target links.
if ! printf 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }\n' |
        clang++-14 -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
    echo "libFuzzer runtime not found: fuzzing skipped (apt-get install libclang-rt-14-dev)"
    exit 0
fi

cmake -S . -B "$build" -DVUVORIZ_BUILD_FUZZ=ON -DVUVORIZ_BUILD_TESTS=OFF \
      -DVUVORIZ_BUILD_EXAMPLES=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" \
      --target "${targets[@]/#/fuzz_}" >/dev/null

mkdir -p "$build/artifacts"
status=0
for t in "${targets[@]}"; do
    mkdir -p "$build/work/$t"
    log="$build/work/$t.log"
    printf '%-10s %4ss ... ' "$t" "$seconds"
    if "$build/fuzz/fuzz_$t" "$build/work/$t" "fuzz/corpus/$t" -max_total_time="$seconds" \
            -artifact_prefix="$build/artifacts/$t-" -print_final_stats=1 >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "ok, $runs runs"
    else
        echo "FAILED (see $log; the input is kept in $build/artifacts/)"
        grep -m1 -A2 -E 'property failed|ERROR|runtime error|Timeout|out-of-memory' "$log" || true
        status=1
    fi
done
exit $status
