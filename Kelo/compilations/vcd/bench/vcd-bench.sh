#!/usr/bin/env bash
# A Video-CD of two 60-second PAL streams (ffmpeg's "pal-vcd" target, a test picture and a tone)
# written as the program writes it, through the Video-CD generator, the transfer engine and the
# image recorder (VcdImageBench), against vcdimager's image of the same streams, side by side in
# one run (tools/bench-pair: alternating runs after a warm-up, median times, peak memory and the
# median ratio).
#
#   Kelo/compilations/vcd/bench/vcd-bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR (default build, as `tools/build release VcdImageBench` makes it) holds VcdImageBench
# and its plug-ins; WORK_DIR (default a new temporary folder, removed at the end) the streams and
# the images.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../../../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
work=${2:-}
if [ -z "$work" ]; then # a folder of the script's own goes with it
  work=$(mktemp -d -t kelo-vcdbench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
bench=$build/bin/VcdImageBench
for tool in ffmpeg vcdimager /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "no $bench: tools/build release VcdImageBench" >&2; exit 1; }

mkdir -p "$work/cdi"
cd "$work"
for stream in 1:440 2:660; do
  n=${stream%%:*} tone=${stream##*:}
  [ -f "pal$n.mpg" ] ||
    ffmpeg -loglevel error -nostdin -y -f lavfi -i testsrc=duration=60:size=352x288:rate=25 \
      -f lavfi -i sine=frequency=$tone:duration=60 -target pal-vcd "pal$n.mpg"
done
"$bench" vcd.kdg "$work/cdi" "$work/pal1.mpg" "$work/pal2.mpg"
vcdimager -t vcd2 -c reference.cue -b reference.bin pal1.mpg pal2.mpg >/dev/null
echo "images: Kelo $(stat -c %s vcd.kdg) bytes, vcdimager $(stat -c %s reference.bin) bytes"
HEADER=1 RUNS=${RUNS:-7} "$repo/tools/bench-pair" "Video-CD of 2 x 60 s PAL vs vcdimager" \
  "rm -f vcd.kdg; exec '$bench' vcd.kdg '$work/cdi' '$work/pal1.mpg' '$work/pal2.mpg'" \
  "rm -f reference.bin reference.cue; exec vcdimager -t vcd2 -c reference.cue -b reference.bin pal1.mpg pal2.mpg"
rm -f vcd.kdg reference.bin reference.cue
