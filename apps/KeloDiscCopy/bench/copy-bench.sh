#!/bin/sh
# KeloDiscCopy copies a 650 MB emulated data disc into a .kdg; dd copies the same image. Both run
# side by side in alternating pairs (tools/bench-pair), each starting without its output, and each
# line printed gives their median times, peak memory and the median ratio KeloDiscCopy / dd: once
# against a plain dd, once against dd flushing its output to the disk as KeloDiscCopy does. The
# emulated drive reads at no set speed and reads its image as it is asked for.
#
#     apps/KeloDiscCopy/bench/copy-bench.sh BIN_FOLDER [WORK_FOLDER] [MEGABYTES]
set -eu
repo=$(cd "$(dirname "$0")/../../.." && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/source-disc.sh"
# The copy must hold the image's blocks behind the pregap of 150 blocks.
KELO_VIRTUAL_BUS=bus.txt "$bin/KeloDiscCopy" 0 1 copy.kdg > copy.log
tail -1 copy.log
cmp -n $((megabytes * 1048576)) -i 0:$((150 * 2048)) source.iso copy.kdg
HEADER=1 "$repo/tools/bench-pair" "copy of a $megabytes MB data disc" \
    "rm -f copy.kdg; KELO_VIRTUAL_BUS=bus.txt exec '$bin/KeloDiscCopy' 0 1 copy.kdg" \
    "rm -f dd.iso; exec dd if=source.iso of=dd.iso bs=32k status=none"
# KeloDiscCopy puts the image on the disk before it takes the name (the old file stays until
# then): against dd with the same flush.
"$repo/tools/bench-pair" "the same, dd flushing its output" \
    "rm -f copy.kdg; KELO_VIRTUAL_BUS=bus.txt exec '$bin/KeloDiscCopy' 0 1 copy.kdg" \
    "rm -f dd.iso; exec dd if=source.iso of=dd.iso bs=32k conv=fsync status=none"
rm -f dd.iso copy.kdg
