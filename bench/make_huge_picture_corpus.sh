#!/usr/bin/env bash
# Makes COUNT (default 8) MP3s for velmo_bench_import, each holding a
# PICTURE_MB (default 200) MB front cover in its ID3v2 tag (zeros, left as a
# hole: the files take almost no room), with a title frame after the picture.
# The import should take the audio and the title and leave the pictures.
#
#   bench/make_huge_picture_corpus.sh OUT_DIR [COUNT] [PICTURE_MB]
set -euo pipefail
out=${1:?usage: make_huge_picture_corpus.sh OUT_DIR [COUNT] [PICTURE_MB]}
count=${2:-8}
megabytes=${3:-200}
mkdir -p "$out"
tone="$out/.tone.mp3"
[ -f "$tone" ] || ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=5" -ac 2 -ar 44100 \
  -c:a libmp3lame -b:a 128k -id3v2_version 0 "$tone"
python3 - "$out" "$count" "$megabytes" "$tone" <<'PY'
import sys

out, count, megabytes, tone = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]


def synchsafe(n):
    return bytes((n >> s) & 0x7F for s in (21, 14, 7, 0))


def frame(name, body):
    return name + synchsafe(len(body)) + b"\0\0" + body


audio = open(tone, "rb").read()
picture = megabytes * 1024 * 1024
for i in range(count):
    head = b"\0image/jpeg\0\x03\0"
    title = frame(b"TIT2", b"\x03" + f"Huge Picture {i + 1}".encode())
    apic = b"APIC" + synchsafe(len(head) + picture) + b"\0\0" + head
    size = len(apic) + picture + len(title)
    with open(f"{out}/huge{i + 1}.mp3", "wb") as f:
        f.write(b"ID3\x04\0\0" + synchsafe(size) + apic)
        f.seek(picture, 1)
        f.write(title + audio)
PY
