#!/usr/bin/env bash
# Makes a corpus for velmo_bench_import: COUNT (default 2000) 30-second MP3s
# at 128 kbit/s, tagged (title, artist, album, album artist, track, year) and
# each with its album's 600 × 600 JPEG front cover embedded, ten tracks per
# album, in OUT_DIR/<artist>/<album>/<nn> <title>.mp3.
#
#   bench/make_import_corpus.sh OUT_DIR [COUNT]
set -euo pipefail
out=${1:?usage: make_import_corpus.sh OUT_DIR [COUNT]}
count=${2:-2000}
per_album=10
mkdir -p "$out"
base="$out/.base" # hidden, so an import of OUT_DIR never lists it
mkdir -p "$base"

for f in 0 1 2 3 4 5 6 7 8 9; do
  [ -f "$base/tone$f.mp3" ] && continue
  ffmpeg -v error -y -f lavfi -i "sine=frequency=$((220 + 55 * f)):duration=30" -ac 2 -ar 44100 \
    -c:a libmp3lame -b:a 128k "$base/tone$f.mp3"
done

albums=$(((count + per_album - 1) / per_album))
make_cover() {
  local album=$1 path=$2
  [ -f "$path" ] && return
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=600x600:rate=1" \
    -vf "hue=h=$((album * 37 % 360)),noise=alls=12:allf=u:all_seed=$album" -frames:v 1 -q:v 4 "$path"
}
export -f make_cover
seq 0 $((albums - 1)) | xargs -P "$(nproc)" -I{} bash -c 'make_cover {} "$0/cover{}.jpg"' "$base"

make_track() {
  local i=$1 out=$2 per_album=$3
  local album=$((i / per_album)) track=$((i % per_album + 1))
  local artist="Artist $((album / 4))" title="Song $i of the corpus"
  local folder="$out/$artist/Album $album"
  local path
  path=$(printf '%s/%02d %s.mp3' "$folder" "$track" "$title")
  [ -f "$path" ] && return
  mkdir -p "$folder"
  ffmpeg -v error -y -i "$out/.base/tone$((i % 10)).mp3" -i "$out/.base/cover$album.jpg" \
    -map 0:a -map 1:v -c copy -id3v2_version 3 \
    -metadata title="$title" -metadata artist="$artist" -metadata album="Album $album" \
    -metadata album_artist="$artist" -metadata track="$track/$per_album" -metadata date="$((1970 + album % 50))" \
    -metadata:s:v title="Album cover" -metadata:s:v comment="Cover (front)" "$path"
}
export -f make_track
seq 0 $((count - 1)) | xargs -P "$(nproc)" -I{} bash -c 'make_track {} "$0" "$1"' "$out" "$per_album"
echo "$count tracks in $out"
