#!/usr/bin/env bash
# Builds everything and runs every test, twice: a Release build in build/
# (tests, end-to-end tests under Xvfb, packaging, benchmarks built) and a
# build with AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/.
# Exits non-zero on the first failure.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${ILVEA_BUILD_DIR:-$repo/build}"
asan="${ILVEA_ASAN_BUILD_DIR:-$repo/build-asan}"

bash "$repo/scripts/install-deps.sh" test

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/ilvea-runtime.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
export CTEST_OUTPUT_ON_FAILURE=1
# Nothing in the tests may talk to a real display or audio device.
unset DISPLAY WAYLAND_DISPLAY

step() { printf '\n==== %s (%s)\n' "$*" "$(date +%H:%M:%S)"; }

step "Release build in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DILVEA_WERROR=ON \
  -DILVEA_BUILD_TESTS=ON -DILVEA_BUILD_BENCH=ON -DILVEA_SANITIZE=OFF
cmake --build "$build"

step "tests (Release)"
ctest --test-dir "$build" --output-on-failure

step "sanitizer build in $asan"
cmake -S "$repo" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DILVEA_WERROR=ON \
  -DILVEA_BUILD_TESTS=ON -DILVEA_BUILD_BENCH=OFF -DILVEA_SANITIZE=ON
cmake --build "$asan"

step "tests (ASan + UBSan)"
# Packaging does not depend on how the code was compiled: checked once above.
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$repo/scripts/lsan.supp:print_suppressions=0}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  ctest --test-dir "$asan" --output-on-failure --label-exclude package

# ---- fuzzing -------------------------------------------------------------
# 60 s of libFuzzer: the indexed scoring against the literal reference, with
# ASan + UBSan. Any difference traps, and libFuzzer's non-zero exit fails the run;
# the reproducer is left in $fuzz/artifacts/. The corpus grows from run to run.
fuzz="${ILVEA_FUZZ_BUILD_DIR:-$repo/build-fuzz}"
step "fuzz build (clang) in $fuzz"
cmake -S "$repo" -B "$fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DILVEA_WERROR=ON -DILVEA_BUILD_FUZZ=ON -DILVEA_BUILD_TESTS=ON -DILVEA_BUILD_BENCH=OFF -DILVEA_SANITIZE=OFF
cmake --build "$fuzz" --target fuzz_scoring

step "fuzzing: indexed scoring against the literal one (60 s)"
mkdir -p "$fuzz/corpus" "$fuzz/artifacts"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  "$fuzz/fuzz/fuzz_scoring" -max_total_time=60 -print_final_stats=1 \
  -dict="$repo/fuzz/scoring.dict" -artifact_prefix="$fuzz/artifacts/" \
  "$fuzz/corpus" "$repo/fuzz/seeds"
# ---------------------------------------------------------------------------

step "all tests passed"
