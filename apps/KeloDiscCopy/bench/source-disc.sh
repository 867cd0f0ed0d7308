# Sourced by the copy benchmarks: BIN_FOLDER [WORK_FOLDER] [MEGABYTES] become $bin, $work and
# $megabytes, the work folder is made current and holds source.iso (MEGABYTES of random data,
# made once) and bus.txt, a virtual bus whose recorder holds that image as its disc.
bin=$(cd "$1" && pwd)
work=${2:-}
if [ -z "$work" ]; then # a folder of the script's own goes with it
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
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
