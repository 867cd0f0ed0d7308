#!/usr/bin/env bash
# KeloMkIso side by side with its yardsticks, each pair in one run (tools/bench-pair: alternating
# runs, median times, peak memory and the median ratio KeloMkIso / yardstick):
#   - 20,000 files of 1-8 KB in 200 folders and 200,000 files of 1-64 bytes in 2,000 folders,
#     against the floor of reading every file once (tar cf - DIR | cat) and against genisoimage
#     (both with Joliet names); three files of 200 MB against genisoimage;
#   - a saved compilation of 440 MB written through the burn routine (--from-compilation) against
#     the folder's direct road.
# Every writer starts without its output (its removal is timed with it), as the disc copy's
# benchmark does: an image written over the last run's would otherwise wait for that image's
# pages, or reuse them, and the pair would measure the page cache rather than the roads.
#
#   apps/KeloMkIso/bench/run-bench.sh [BUILD_DIR] [WORK_DIR]
#
# With REFERENCE set to the KeloMkIso of another build (beside its own plug-ins), the images both
# builds write of each tree with the same dates are first compared byte for byte: a change made
# for speed must not change what is written; then the two builds are timed side by side on the
# 20,000 files.
#
# With COLD=1 the compilation road and the folder's road are also timed alone after the image
# they wrote last was removed and the machine left idle for a few seconds. On a virtual machine
# whose balloon reports free pages, memory freed that long ago has gone back to the host, which
# must fault it in again when the next image is written into the page cache: ordinary writes of
# large pieces (the image recorder's) then take several times longer in the kernel, while the
# kernel's own file-to-file copy (the folder's road for large files) does not.
#
# BUILD_DIR (default build, as tools/build release makes it) must hold KeloMkIso and its
# plug-ins; WORK_DIR (default a new temporary folder, removed at the end) holds the fixtures and
# the images.
#
# ROWS chooses the rows (default all of them), any of: small (20,000 files against tar and
# genisoimage), tiny (200,000 files), big (three files of 200 MB), compiled (20,000 files written
# through their saved compilation against the folder's direct road), mid (the 440 MB
# compilation). The trees of the rows not chosen are not made.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
work=${2:-}
if [ -z "$work" ]; then # a folder of the script's own goes with it
  work=$(mktemp -d -t kelo-isobench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
kelo=$build/bin/KeloMkIso
pair=$repo/tools/bench-pair

for tool in genisoimage /usr/bin/time python3 isoinfo tar; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$kelo" ] || { echo "no $kelo: tools/build release KeloMkIso IsoSource image" >&2; exit 1; }

rows=" ${ROWS:-small tiny big compiled mid} "
row() { [[ $rows == *" $1 "* ]]; }

mkdir -p "$work"
cd "$work"
python3 - "$work" "$rows" <<'PY'
import os, random, sys
work = sys.argv[1]
def tree(name, folders, per, low, high):
    root = os.path.join(work, name)
    if os.path.exists(os.path.join(root, ".made")):
        return
    random.seed(folders * per)
    n = 0
    for d in range(folders):
        folder = os.path.join(root, "folder%04d" % d)
        os.makedirs(folder, exist_ok=True)
        for _ in range(per):
            with open(os.path.join(folder, "file%06d.dat" % n), "wb") as f:
                f.write(os.urandom(random.randint(low, high)))
            n += 1
    open(os.path.join(root, ".made"), "w").close()
rows = sys.argv[2].split()
if "small" in rows or "compiled" in rows:
    tree("small", 200, 100, 1024, 8192)
if "tiny" in rows:
    tree("tiny", 2000, 100, 1, 64)
if "mid" in rows:
    tree("mid", 1, 110, 4000000, 4000000)
PY
if row big && [ ! -d big ]; then
  mkdir -p big
  for i in 1 2 3; do head -c 200M /dev/urandom > "big/big$i.bin"; done
fi

if [ -n "${REFERENCE:-}" ]; then
  for tree in small tiny mid big; do
    "$REFERENCE" --date 1000000000 -o reference.iso "$tree" >/dev/null
    "$kelo" --date 1000000000 -o kelo.iso "$tree" >/dev/null
    cmp reference.iso kelo.iso
    echo "$tree: the same image as the reference build's"
  done
  rm -f reference.iso kelo.iso
  HEADER=1 "$pair" "20,000 files vs the reference build" \
    "rm -f kelo.iso; exec '$kelo' -o kelo.iso small" \
    "rm -f reference.iso; exec '$REFERENCE' -o reference.iso small"
fi

header=1
pair() {
  HEADER=$header "$pair" "$@"
  header=0
}
if row small; then
  pair "20,000 files vs tar | cat" \
    "rm -f kelo.iso; exec '$kelo' -o kelo.iso small" "tar cf - small | cat >/dev/null"
  pair "20,000 files vs genisoimage" \
    "rm -f kelo.iso; exec '$kelo' -o kelo.iso small" \
    "rm -f geniso.iso; exec genisoimage -quiet -J -o geniso.iso small"
fi
if row tiny; then
  RUNS=${RUNS_LARGE:-5} pair "200,000 files vs tar | cat" \
    "rm -f kelo.iso; exec '$kelo' -o kelo.iso tiny" "tar cf - tiny | cat >/dev/null"
  RUNS=${RUNS_LARGE:-5} pair "200,000 files vs genisoimage" \
    "rm -f kelo.iso; exec '$kelo' -o kelo.iso tiny" \
    "rm -f geniso.iso; exec genisoimage -quiet -J -o geniso.iso tiny"
fi
if row big; then
  RUNS=${RUNS_LARGE:-5} pair "3 files of 200 MB vs genisoimage" \
    "rm -f kelo.iso; exec '$kelo' -o kelo.iso big" \
    "rm -f geniso.iso; exec genisoimage -quiet -J -o geniso.iso big"
fi

# The compilation road runs without a display, as its tests run it: it makes no window (where a
# display is named, the window layer starts the toolkit all the same, about 45 ms more).
if row compiled; then
  "$kelo" --save-compilation small.kdi small
  RUNS=${RUNS_LARGE:-5} pair "20,000 files compilation vs the folder" \
    "rm -f compiled.iso; exec env -u DISPLAY -u WAYLAND_DISPLAY '$kelo' --from-compilation small.kdi -o compiled.iso" \
    "rm -f kelo.iso; exec '$kelo' -o kelo.iso small"
fi
if row mid; then
  "$kelo" --save-compilation mid.kdi mid
  RUNS=${RUNS_LARGE:-5} pair "440 MB compilation vs the folder" \
    "rm -f compiled.iso; exec env -u DISPLAY -u WAYLAND_DISPLAY '$kelo' --from-compilation mid.kdi -o compiled.iso" \
    "rm -f kelo.iso; exec '$kelo' -o kelo.iso mid"
fi

if [ "${COLD:-0}" = 1 ]; then
  cold() {
    local name=$1 image=$2
    shift 2
    for _ in 1 2 3; do
      rm -f "$image"
      sleep 4
      /usr/bin/time -f "%e %S" -o cold.time "$@" >/dev/null 2>&1
      read -r wall sys <cold.time
      printf '%-36s wall %6s s, in the kernel %6s s\n' "$name" "$wall" "$sys"
    done
    rm -f cold.time
  }
  cold "440 MB compilation after 4 s idle" compiled.iso \
    env -u DISPLAY -u WAYLAND_DISPLAY "$kelo" --from-compilation mid.kdi -o compiled.iso
  cold "440 MB folder after 4 s idle" kelo.iso "$kelo" -o kelo.iso mid
fi

# The images list the same entries.
if row small; then
  "$kelo" -o kelo.iso small >/dev/null
  genisoimage -quiet -J -o geniso.iso small 2>/dev/null
  echo "entries listed by isoinfo -J -f: KeloMkIso $(isoinfo -J -f -i kelo.iso | wc -l)," \
    "genisoimage $(isoinfo -J -f -i geniso.iso | wc -l)"
fi
rm -f kelo.iso geniso.iso compiled.iso
