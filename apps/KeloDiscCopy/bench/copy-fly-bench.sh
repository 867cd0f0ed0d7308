#!/bin/sh
# Copies a 650 MB emulated data disc with the CD copy document into the image recorder, on the fly
# and, in the same run, through an image file, and prints both times and each run's peak memory.
#
#     apps/KeloDiscCopy/bench/copy-fly-bench.sh BIN_FOLDER [WORK_FOLDER] [MEGABYTES]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/source-disc.sh"
for mode in fly image; do
    sync
    KELO_VIRTUAL_BUS=bus.txt /usr/bin/time -f "$mode peak %M KB, %e s in all" \
        "$bin/KeloCopyBench" $mode 0 1 "$mode.kdg" through.kdg > "$mode.log" 2> "$mode.time"
    tail -1 "$mode.log"
    tail -1 "$mode.time"
    cmp -n $((megabytes * 1048576)) -i 0:$((150 * 2048)) source.iso "$mode.kdg"
    rm -f "$mode.kdg"
done
