#!/bin/sh
# KeloAudioWrite writes an audio CD of one file into a disc image (.kdg) through the audio
# document, the audio generator and the image recorder; sox decodes the same file to raw PCM, the
# least any writer of that disc must do. Both run side by side in alternating pairs
# (tools/bench-pair), each starting without its output, once for a WAV and once for a FLAC file,
# and each line printed gives their median times, peak memory and the median ratio
# KeloAudioWrite / sox; the WAV file also against sox flushing its output to the disk. The audio
# is MINUTES of stereo noise at 44.1 kHz, made once with sox.
#
#     apps/KeloAudioWrite/bench/audio-bench.sh BIN_FOLDER [WORK_FOLDER] [MINUTES]
set -eu
repo=$(cd "$(dirname "$0")/../../.." && pwd)
bin=$(cd "$1" && pwd)
work=${2:-}
if [ -z "$work" ]; then # a folder of the script's own goes with it
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
minutes=${3:-10}
mkdir -p "$work"
cd "$work"
seconds=$((minutes * 60))
if [ ! -f noise.wav ] || [ "$(soxi -D noise.wav | cut -d. -f1)" -ne "$seconds" ]; then
    sox -n -r 44100 -c 2 -b 16 noise.wav synth "$seconds" whitenoise vol 0.5
    sox noise.wav noise.flac
fi
# The image holds the audio as it is: the PCM of the track lies in it whole.
"$bin/KeloAudioWrite" --kdg check.kdg noise.wav > check.log
sox noise.wav -t raw -e signed -b 16 -L pcm.raw
[ "$(stat -c %s check.kdg)" -gt "$(stat -c %s pcm.raw)" ]
rm -f check.kdg pcm.raw
HEADER=1 "$repo/tools/bench-pair" "audio CD of $minutes min of WAV" \
    "rm -f wav.kdg; exec '$bin/KeloAudioWrite' --kdg wav.kdg noise.wav" \
    "rm -f wav.raw; exec sox noise.wav -t raw wav.raw"
# KeloAudioWrite puts the image on the disk before it takes its name (the old file stays until
# then): against sox with the same flush of its output.
"$repo/tools/bench-pair" "the same WAV, sox flushing its output" \
    "rm -f wav.kdg; exec '$bin/KeloAudioWrite' --kdg wav.kdg noise.wav" \
    "rm -f wav.raw; sox noise.wav -t raw wav.raw && exec sync wav.raw"
"$repo/tools/bench-pair" "audio CD of $minutes min of FLAC" \
    "rm -f flac.kdg; exec '$bin/KeloAudioWrite' --kdg flac.kdg noise.flac" \
    "rm -f flac.raw; exec sox noise.flac -t raw flac.raw"
rm -f wav.kdg wav.raw flac.kdg flac.raw
