#!/usr/bin/env bash
# KeloMkIso against genisoimage, side by side on the same fixtures in one run:
#   - 20,000 files of 1-8 KB in 200 folders
#   - three files of 200 MB
# Both write an ISO 9660 image with Joliet names. Reports the median wall time and peak memory
# (/usr/bin/time -v) of several alternating runs, after a warm-up run of each.
#
#   apps/KeloMkIso/bench/run-bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR (default build-bench beside the sources) is configured as a Release build when it
# has none yet; WORK_DIR (default a new temporary folder) holds the fixtures and the images.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$repo/build-bench}
work=${2:-$(mktemp -d -t kelo-isobench-XXXXXX)}
runs=${RUNS:-5}

for tool in genisoimage /usr/bin/time python3 isoinfo; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELO_TESTS=OFF \
    -DKELO_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" --target KeloMkIso IsoSource >/dev/null
kelo=$build/bin/KeloMkIso

mkdir -p "$work"
if [ ! -d "$work/small" ]; then
  echo "making 20,000 files of 1-8 KB in 200 folders ..."
  python3 - "$work/small" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(20000)
n = 0
for d in range(200):
    folder = os.path.join(root, "folder%03d" % d)
    os.makedirs(folder, exist_ok=True)
    for _ in range(100):
        with open(os.path.join(folder, "file%05d.dat" % n), "wb") as f:
            f.write(os.urandom(random.randint(1024, 8192)))
        n += 1
PY
fi
if [ ! -d "$work/big" ]; then
  echo "making three files of 200 MB ..."
  mkdir -p "$work/big"
  for i in 1 2 3; do head -c 200M /dev/urandom > "$work/big/big$i.bin"; done
fi

# One measured run: prints "seconds kilobytes".
measure() {
  local log=$work/time.log
  rm -f "$work/out.iso"
  sync
  /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  # h:mm:ss or m:ss.ss to seconds
  python3 -c "import sys; p=sys.argv[1].split(':'); print(sum(float(x)*60**i for i,x in enumerate(reversed(p))), sys.argv[2])" "$wall" "$rss"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

bench() {
  local name=$1 src=$2
  cat "$src"/* "$src"/*/* >/dev/null 2>&1 || true
  "$kelo" -o "$work/out.iso" "$src" >/dev/null
  genisoimage -quiet -J -o "$work/out.iso" "$src" 2>/dev/null
  local kt=() km=() gt=() gm=()
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(measure "$kelo" -o "$work/out.iso" "$src"); kt+=("$t"); km+=("$m")
    read -r t m < <(measure genisoimage -quiet -J -o "$work/out.iso" "$src"); gt+=("$t"); gm+=("$m")
  done
  local k_t k_m g_t g_m
  k_t=$(printf '%s\n' "${kt[@]}" | median); k_m=$(printf '%s\n' "${km[@]}" | median)
  g_t=$(printf '%s\n' "${gt[@]}" | median); g_m=$(printf '%s\n' "${gm[@]}" | median)
  printf '%-22s %10s %10s %12s %12s %9s %9s\n' "$name" "$k_t" "$g_t" "$k_m" "$g_m" \
    "$(python3 -c "print('%.2f' % ($g_t / $k_t))")" "$(python3 -c "print('%.2f' % ($g_m / $k_m))")"
}

echo "median of $runs runs; ratios are genisoimage / KeloMkIso (above 1: KeloMkIso is better)"
printf '%-22s %10s %10s %12s %12s %9s %9s\n' fixture "kelo s" "geniso s" "kelo KB" "geniso KB" \
  "time x" "memory x"
bench "20000 files, 1-8 KB" "$work/small"
bench "3 files of 200 MB" "$work/big"

# Both images list the same number of entries.
"$kelo" -o "$work/kelo.iso" "$work/small" >/dev/null
genisoimage -quiet -J -o "$work/geniso.iso" "$work/small" 2>/dev/null
echo "entries listed by isoinfo -J -f: KeloMkIso $(isoinfo -J -f -i "$work/kelo.iso" | wc -l)," \
  "genisoimage $(isoinfo -J -f -i "$work/geniso.iso" | wc -l)"
rm -f "$work/out.iso" "$work/kelo.iso" "$work/geniso.iso" "$work/time.log"
