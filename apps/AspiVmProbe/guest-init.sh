#!/bin/busybox sh
# /init of the test machine: loads the SCSI stack, mounts the host's /usr, the program folder
# and the output folder over 9p, writes what sysfs says about the SCSI devices, runs the probe
# and powers off. /vm.conf (written by the host) sets BIN, OUT, PROBE_ARGS and MODULES.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs dev /dev
. /vm.conf

say() { echo "kelo-vm: $*"; }
finish() {
    say "done $1"
    sync
    poweroff -f
}

for module in $MODULES; do
    insmod "/modules/$module" || say "insmod $module failed"
done

share() { # tag folder options
    mkdir -p "$2" && mount -t 9p -o "trans=virtio,version=9p2000.L,msize=262144,$3" "$1" "$2"
}
share usr /usr ro || finish "no-usr"
share bin "$BIN" ro || finish "no-bin"
share out "$OUT" rw || finish "no-out"
ln -s usr/lib /lib
ln -s usr/lib64 /lib64

# The devices appear as the adapter's scan goes on; wait (bounded) for all of them.
tries=0
while [ "$(ls /sys/class/scsi_generic 2>/dev/null | wc -l)" -lt "$DEVICES" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done

# One line per SCSI generic device: node H:C:T:L type vendor model, and each host's driver.
for link in /sys/class/scsi_generic/*/device; do
    [ -e "$link" ] || continue
    node=$(basename "$(dirname "$link")")
    address=$(basename "$(readlink "$link")")
    echo "sg $node $address $(cat "$link/type") \"$(cat "$link/vendor" | sed 's/ *$//')\" \"$(cat "$link/model" | sed 's/ *$//')\""
done > "$OUT/sysfs.txt"
for host in /sys/class/scsi_host/*; do
    echo "host $(basename "$host") $(cat "$host/proc_name")"
done >> "$OUT/sysfs.txt"

say "probe starts"
cd "$OUT"
# The probe's standard output (where it asks for the disc change) goes to the console, its
# standard error (sanitizer reports among it) to a file.
(env $PROBE_ENV "$BIN/AspiVmProbe" $PROBE_ARGS 2> "$OUT/probe.err"; echo $? > "$OUT/probe.rc") |
    tee "$OUT/probe.out"
finish "probe"
