#!/usr/bin/env bash
# Times velmo_bench_render with the equalizer and 6 s crossfades over ten
# 60-second FLAC files beside FFmpeg's one-thread decode of the same files to
# a 32-bit float WAV, round by round, with the load average of each round.
# The goal: the render takes at most 1.1 × FFmpeg's time (medians).
#
#   bench/compare_render.sh [ROUNDS]
#
# VELMO_BUILD_DIR names the build (default build/), VELMO_BENCH_DIR the folder
# for the files (default: a fresh temporary one, removed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$root/build}
rounds=${1:-5}
render="$build/bench/velmo_bench_render"
if ! command -v ffmpeg >/dev/null; then
  echo "ffmpeg is missing: apt-get install ffmpeg" >&2
  exit 2
fi
if [ ! -x "$render" ]; then
  echo "$render is missing: build it with scripts/build.sh" >&2
  exit 2
fi
if [ -n "${VELMO_BENCH_DIR:-}" ]; then
  work=$VELMO_BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

files=()
: >"$work/list.txt"
for i in 0 1 2 3 4 5 6 7 8 9; do
  f="$work/tone$i.flac"
  [ -f "$f" ] || ffmpeg -v error -y -f lavfi -i "sine=frequency=$((220 + 55 * i)):duration=60" \
    -ac 2 -ar 44100 -sample_fmt s16 -c:a flac "$f"
  files+=("$f")
  echo "file '$f'" >>"$work/list.txt"
done

load() { cut -d' ' -f1 /proc/loadavg; }
ffmpeg_seconds() {
  ffmpeg -hide_banner -nostats -loglevel info -benchmark -y -threads 1 -filter_threads 1 \
    -f concat -safe 0 -i "$work/list.txt" -c:a pcm_f32le "$work/ffmpeg.wav" 2>&1 |
    sed -n 's/^bench:.* rtime=\([0-9.]*\)s$/\1/p'
}
velmo_seconds() {
  "$render" --eq 3,2,1,0,0,0,1,2,3,4 --crossfade 6 "$work/velmo.wav" "${files[@]}" |
    sed -n 's/^wall time: \([0-9.]*\) s$/\1/p'
}

ffmpeg_times=()
velmo_times=()
for ((round = 1; round <= rounds; ++round)); do
  # Alternate which one runs first.
  if ((round % 2)); then
    f=$(ffmpeg_seconds)
    v=$(velmo_seconds)
  else
    v=$(velmo_seconds)
    f=$(ffmpeg_seconds)
  fi
  ffmpeg_times+=("$f")
  velmo_times+=("$v")
  printf 'round %d: ffmpeg %s s, velmo %s s (load %s)\n' "$round" "$f" "$v" "$(load)"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
f=$(median "${ffmpeg_times[@]}")
v=$(median "${velmo_times[@]}")
awk -v f="$f" -v v="$v" 'BEGIN { printf "median: ffmpeg %.3f s, velmo %.3f s, ratio %.2f (goal: at most 1.10)\n", f, v, v / f }'
