#!/usr/bin/env bash
# The program's start and close against a bare toolkit program with a frame and a menu
# (platform/afx/wnd/bench/BareFrame), side by side in one run (tools/bench-pair: alternating
# runs after a warm-up of each, median times, peak memory and the median ratio Kelo / bare frame).
# Each run starts the program through CloseWhenShown, which closes its windows the way the
# window manager's close button does as soon as each shows (Kelo's "New Compilation" dialog,
# which it opens over its frame as it starts, then the frame), and ends with the program.
# Both run on a display of their own (Xvfb with a window manager, tools/with-display --private)
# and Kelo with a settings folder of its own, made by the warm-up run.
#
#   Kelo/shell/bench/start-bench.sh [BUILD_DIR]
#
# BUILD_DIR (default build, as `tools/build release kelo-program BareFrame CloseWhenShown`
# makes it) holds the program, its plug-ins and the two helpers. RUNS sets the number of pairs.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
for program in Kelo BareFrame CloseWhenShown; do
  [ -x "$build/bin/$program" ] ||
    { echo "no $build/bin/$program: tools/build release kelo-program BareFrame CloseWhenShown" >&2; exit 1; }
done

if [ -z "${KELO_START_BENCH_DISPLAY:-}" ]; then
  exec env KELO_START_BENCH_DISPLAY=1 "$repo/tools/with-display" --private "$0" "$build"
fi

settings=$(mktemp -d -t kelo-startbench-XXXXXX)
trap 'rm -rf "$settings"' EXIT
close=$build/bin/CloseWhenShown
HEADER=1 RUNS=${RUNS:-7} "$repo/tools/bench-pair" "start and close vs a bare frame" \
  "XDG_CONFIG_HOME='$settings' exec '$close' 'New Compilation+Kelo' '$build/bin/Kelo' -nosplash" \
  "exec '$close' 'Bare frame' '$build/bin/BareFrame'"
