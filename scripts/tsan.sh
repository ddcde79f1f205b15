#!/usr/bin/env bash
# Builds the tests that drive shared or process-wide state from several
# threads with ThreadSanitizer and runs them: the platform, geometry, model and
# module tests whole (among them eight host threads meshing, analysing,
# reading and saving one linked model, mesh and analysis, and threads editing
# models of their own beside a shared one), and the Delaunay mesher's test of
# runs on four threads at once. Fails on any race or failed test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
jobs=$(nproc)
# Program and GoogleTest filter (* for every test).
runs=(
  "test_platform *"
  "test_geometry *"
  "test_model *"
  "test_module *"
  "test_mesh_delaunay RegularMesh.RunsAreIndependent"
)
programs=()
for r in "${runs[@]}"; do programs+=("${r%% *}"); done
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVASKERIN_DEBUG_INFO=-g1 -DVASKERIN_TSAN=ON \
      -DVASKERIN_TESTS=ON -DVASKERIN_EXAMPLES=OFF -DVASKERIN_BENCH=OFF
cmake --build build/tsan -j"$jobs" --target "${programs[@]}"
# halt_on_error: the first race fails the run; second_deadlock_stack: both
# stacks of a lock-order report.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export VASKERIN_TEST=1
for r in "${runs[@]}"; do
  p=${r%% *} filter=${r#* }
  exe=$(find build/tsan/tests -name "$p" -type f -executable | head -n 1)
  echo "running $p ($filter) under ThreadSanitizer"
  "$exe" --gtest_brief=1 --gtest_filter="$filter"
done
