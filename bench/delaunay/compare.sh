#!/usr/bin/env bash
# Compares the Delaunay mesher core of a baseline commit with the working
# tree's in one session: both are built in release, then each case runs
# alternately baseline and current, `runs` times, one meshing per process
# (bench_delaunay_once), and the median wall time (with its range), the
# median thread CPU time, the rate of the median wall time and the largest
# peak memory of each are printed. Every run's mesh is checked; a
# failed check stops the comparison.
#
#   bench/delaunay/compare.sh <baseline-commit> [runs (default 9)]
#
# Needs the release build of the working tree in build/bench (see
# bench/README.md); the baseline is built in a temporary worktree.
set -euo pipefail
cd "$(dirname "$0")/../.."
base=${1:?usage: $0 <baseline-commit> [runs]}
runs=${2:-9}
tmp=$(mktemp -d)
cleanup() {
  git worktree remove --force "$tmp/src" >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
git worktree add --detach "$tmp/src" "$base" >/dev/null 2>&1
cmake -S "$tmp/src" -B "$tmp/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVASKERIN_TESTS=OFF \
      -DVASKERIN_EXAMPLES=OFF -DVASKERIN_BENCH=OFF >/dev/null
cmake --build "$tmp/build" --target vk_mesh_delaunay vkplatform >/dev/null
cmake --build build/bench --target bench_delaunay_once >/dev/null
current=build/bench/bench/delaunay/bench_delaunay_once
baseline="$tmp/once_baseline"
c++ -std=c++20 -O3 -DNDEBUG -ffp-contract=off -fno-fast-math -DVK_BASELINE_API -I"$tmp/src" \
    bench/delaunay/DelaunayRunOnce.cpp "$tmp/build/mesh/delaunay/libvk_mesh_delaunay.a" \
    -Wl,-rpath,"$tmp/build/platform" "$tmp/build/platform/libvkplatform.so" -o "$baseline"

for c in random quality; do
  : > "$tmp/$c.txt"
  for i in $(seq 1 "$runs"); do
    # Alternate which goes first, so that neither always meets the same load.
    if (( i % 2 )); then order=("baseline $baseline" "current $current"); else order=("current $current" "baseline $baseline"); fi
    for entry in "${order[@]}"; do
      read -r name exe <<< "$entry"
      line=$("$exe" "$c")
      [[ "$line" == *" ok" ]] || { echo "check failed ($name, $c): $line"; exit 1; }
      echo "$name $line" >> "$tmp/$c.txt"
    done
  done
  for name in baseline current; do
    # Fields: name case wall triangles peak cpu ok.
    rows=$(grep "^$name " "$tmp/$c.txt")
    median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    wall=$(awk '{ print $3 }' <<< "$rows" | median)
    low=$(awk '{ print $3 }' <<< "$rows" | sort -n | head -1)
    high=$(awk '{ print $3 }' <<< "$rows" | sort -n | tail -1)
    cpu=$(awk '{ print $6 }' <<< "$rows" | median)
    peak=$(awk '{ print $5 }' <<< "$rows" | sort -n | tail -1)
    triangles=$(awk '{ print $4 }' <<< "$rows" | head -1)
    awk -v c="$c" -v n="$name" -v m="$wall" -v lo="$low" -v hi="$high" -v u="$cpu" -v t="$triangles" -v p="$peak" 'BEGIN {
      printf "%-8s %-9s wall median %.3f s (%.3f-%.3f)  cpu median %.3f s  %d triangles  %.2f M tri/s (wall)  peak %.1f MiB\n",
             c, n, m, lo, hi, u, t, t / m / 1e6, p }'
  done
done
