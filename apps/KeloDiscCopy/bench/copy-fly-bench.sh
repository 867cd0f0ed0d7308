#!/bin/sh
# Copies a 650 MB emulated data disc with the CD copy document into the image recorder, on the fly
# and, in the same run, through an image file, and prints both times and each run's peak memory.
#
#     apps/KeloDiscCopy/bench/copy-fly-bench.sh BIN_FOLDER [WORK_FOLDER] [MEGABYTES]
set -eu
bin=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
megabytes=${3:-650}
mkdir -p "$work"
cd "$work"
if [ ! -f source.iso ] || [ "$(stat -c %s source.iso)" -ne $((megabytes * 1048576)) ]; then
    head -c $((megabytes * 1048576)) /dev/urandom > source.iso
fi
cat > bus.txt <<BUS
adapter "Virtual SCSI" id=7
device 1 0 recorder image=source.iso vendor=RICOH product=MP6200S
BUS
for mode in fly image; do
    sync
    KELO_VIRTUAL_BUS=bus.txt /usr/bin/time -f "$mode peak %M KB, %e s in all" \
        "$bin/KeloCopyBench" $mode 0 1 "$mode.kdg" through.kdg > "$mode.log" 2> "$mode.time"
    tail -1 "$mode.log"
    tail -1 "$mode.time"
    cmp -n $((megabytes * 1048576)) -i 0:$((150 * 2048)) source.iso "$mode.kdg"
    rm -f "$mode.kdg"
done
