#!/usr/bin/env bash
# Checks the layering and the argument order, builds the sanitized test build
# and runs every test, then every fuzz target of the same build, then builds
# the release configuration users run (GCC, as scripts/demo.sh builds it) with
# the tests and runs every test there too. The ThreadSanitizer run is separate
# (scripts/tsan.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/fuzz-deps.sh
# Layering first: an upward include, a missing or an unused dependency fails
# in seconds.
./scripts/check-layers.py --strict
jobs=$(nproc)
# Then no call whose result hangs on the order of its arguments: one argument
# changing an object another changes or reads (two draws from one generator).
./scripts/check-argument-order.py -j "$jobs"
# One clang build serves both steps: every library under AddressSanitizer and
# UndefinedBehaviorSanitizer with libFuzzer's coverage, the unit tests, the
# example host and the fuzz targets. Line tables only (-g1): reports keep file
# and line, and the build is about a quarter faster than with full debug
# information.
build=build/check
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVASKERIN_DEBUG_INFO=-g1 \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DVASKERIN_SANITIZE=ON -DVASKERIN_FUZZ=ON -DVASKERIN_TESTS=ON -DVASKERIN_EXAMPLES=ON -DVASKERIN_BENCH=OFF
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" -j"$jobs" --output-on-failure --timeout 300
# Every reader of outside bytes (archives, type libraries) under libFuzzer.
./scripts/fuzz.sh 20 "$build"
# The build users run: GCC, optimised, no sanitizers, the same options as
# scripts/demo.sh but with the tests. An answer that depends on what the
# compiler leaves unspecified (the order of arguments, say) shows here.
release=build/release-tests
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
      -DVASKERIN_TESTS=ON -DVASKERIN_EXAMPLES=ON -DVASKERIN_BENCH=OFF
cmake --build "$release" -j"$jobs"
ctest --test-dir "$release" -j"$jobs" --output-on-failure --timeout 300
