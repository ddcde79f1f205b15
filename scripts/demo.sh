#!/usr/bin/env bash
# Builds the release module and runs the example host on its built-in model.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
      -DVASKERIN_TESTS=OFF -DVASKERIN_EXAMPLES=ON -DVASKERIN_BENCH=OFF
cmake --build build/release -j"$(nproc)" --target vaskerin_host
./build/release/examples/host/vaskerin_host "$@"
