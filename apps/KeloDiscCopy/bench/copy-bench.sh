#!/bin/sh
# Copies a 650 MB emulated data disc into a .kdg with KeloDiscCopy and, in the same run, the same
# image with dd, and prints both times and their ratio. The emulated drive reads at no set speed.
#
#     apps/KeloDiscCopy/bench/copy-bench.sh BIN_FOLDER [WORK_FOLDER] [MEGABYTES]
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
sync
start=$(date +%s.%N)
dd if=source.iso of=dd.iso bs=32k status=none
sync
middle=$(date +%s.%N)
KELO_VIRTUAL_BUS=bus.txt "$bin/KeloDiscCopy" 0 1 copy.kdg > copy.log
sync
end=$(date +%s.%N)
tail -1 copy.log
cmp -n $((megabytes * 1048576)) -i 0:$((150 * 2048)) source.iso copy.kdg
copy=$(tail -1 copy.log | sed 's/.*, \([0-9.]*\) s$/\1/')
awk -v a="$start" -v b="$middle" -v c="$end" -v copy="$copy" 'BEGIN {
    dd = b - a; kelo = c - b;
    printf "dd %.2f s; KeloDiscCopy %.2f s in all, of which the copy %.2f s (the rest: the\n", dd, kelo, copy
    printf "emulated drive loading the image); copy / dd = %.2f\n", copy / dd }'
rm -f dd.iso copy.kdg
