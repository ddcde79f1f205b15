#!/usr/bin/env bash
# Builds the platform, geometry, model and module tests with ThreadSanitizer
# and runs them: the tests that drive the module from several threads at once
# must finish without a reported race. Fails on any race or failed test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
jobs=$(nproc)
programs=(test_platform test_geometry test_model test_module)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVASKERIN_DEBUG_INFO=-g1 -DVASKERIN_TSAN=ON \
      -DVASKERIN_TESTS=ON -DVASKERIN_EXAMPLES=OFF -DVASKERIN_BENCH=OFF
cmake --build build/tsan -j"$jobs" --target "${programs[@]}"
# halt_on_error: the first race fails the run; second_deadlock_stack: both
# stacks of a lock-order report.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export VASKERIN_TEST=1
for p in "${programs[@]}"; do
  exe=$(find build/tsan/tests -name "$p" -type f -executable | head -n 1)
  echo "running $p under ThreadSanitizer"
  "$exe" --gtest_brief=1
done
