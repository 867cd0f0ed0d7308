#!/usr/bin/env bash
# The ISO document with whole trees: builds kelo_benchmark and IsoDocBuildOnce in a Release tree
# and prints two tables.
#
# The times (ROWS=times): each of kelo_benchmark's benchmarks (building the document from a
# folder, saving, loading; 20,000 files in 200 folders and 200,000 files in 2,000 folders) in a
# process of its own, one line each with the mean real and CPU time of three runs in ms and the
# process's peak memory in KB (/usr/bin/time -v). The save and load processes build the document
# first, so their peak includes it.
#
# The pairs (ROWS=pairs): the document of the 200,000 files in 2,000 folders built in a process of
# its own (IsoDocBuildOnce: the scan, the ISO names and the folder sizes, as the benchmark's
# build, then the process ends) side by side with two floors in one run (tools/bench-pair: a
# warm-up of each, then RUNS alternating pairs, default 5): listing the tree with every entry's
# status (find DIR -printf '%s\n'; a plain -printf x lists the names and asks the status of the
# folders alone) and reading every byte of it (tar cf - DIR | cat). One line a floor: the
# median times in s and peak memory in MiB of both, the median ratio document / floor and the
# smallest and largest ratio of the pairs. The document's process runs without a display. Before
# the pairs, its count of entries is checked against find's.
#
#   [ROWS='times pairs'] [RUNS=5] Kelo/compilations/iso/bench/run-bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR (default build-bench in the repository) is configured when it has no build.ninja;
# WORK_DIR (default $KELO_BENCH_DIR, else /tmp/kelo-iso-bench) keeps the trees, made once,
# outside the measured runs, by the first run that needs them (about 1.4 GB). On the shared
# machine, run it under taskset -c 2-7.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../../../.." && pwd)
build=${1:-$repo/build-bench}
export KELO_BENCH_DIR=${2:-${KELO_BENCH_DIR:-/tmp/kelo-iso-bench}}
mkdir -p "$KELO_BENCH_DIR"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELO_TESTS=OFF \
    -DKELO_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target kelo_benchmark IsoDocBuildOnce -- -j2 >/dev/null
bench=$build/bin/kelo_benchmark
rows=" ${ROWS:-times pairs} "
row() { [[ $rows == *" $1 "* ]]; }

# The trees are made once, outside the measured runs.
"$bench" --benchmark_filter='BuildFromFolder/200000' --benchmark_min_time=0 >/dev/null 2>&1 || true

if row times; then
  printf '%-34s %10s %10s %14s\n' benchmark "real ms" "CPU ms" "peak RSS KB"
  for name in BuildFromFolder SaveCompilation LoadCompilation; do
    for size in 20000/200 200000/2000; do
      log=$KELO_BENCH_DIR/time.log
      out=$(/usr/bin/time -v -o "$log" "$bench" --benchmark_filter="^$name/$size/" \
            --benchmark_format=csv 2>/dev/null | tail -1)
      ms=$(echo "$out" | awk -F, '{print $3}')
      cpu=$(echo "$out" | awk -F, '{print $4}')
      rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
      printf '%-34s %10.1f %10.1f %14s\n' "$name/$size" "$ms" "$cpu" "$rss"
    done
  done
fi

if row pairs; then
  tree=$KELO_BENCH_DIR/tree-200000-2000
  [ -f "$tree/.complete" ] || { echo "no tree $tree" >&2; exit 1; }
  once="exec env -u DISPLAY -u WAYLAND_DISPLAY '$build/bin/IsoDocBuildOnce' '$tree'"
  # bench-pair times a failed run as any other: the document must hold the whole tree.
  entries=$(sh -c "$once")
  listed=$(find "$tree" -mindepth 1 | wc -l)
  [ "$entries" = "$listed entries" ] ||
    { echo "IsoDocBuildOnce: $entries, find: $listed entries" >&2; exit 1; }
  row times && echo
  HEADER=1 RUNS=${RUNS:-5} "$repo/tools/bench-pair" "200,000 files: document vs find" \
    "$once" "find '$tree' -printf '%s\\n' >/dev/null"
  RUNS=${RUNS:-5} "$repo/tools/bench-pair" "200,000 files: document vs tar | cat" \
    "$once" "tar cf - -C '$KELO_BENCH_DIR' tree-200000-2000 | cat >/dev/null"
fi
