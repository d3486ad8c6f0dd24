#!/usr/bin/env bash
# Makes seed inputs for the fuzz targets: short tagged audio files with a
# small picture, each prefixed with the byte that picks its file name
# extension (the order of kExtensions in fuzz_input_file.cpp), and LRC texts
# for the lyrics target in SEED_FOLDER/lyrics.
#   tests/fuzz/make_seeds.sh SEED_FOLDER
set -euo pipefail
out=${1:?usage: make_seeds.sh SEED_FOLDER}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "color=red:s=16x16:d=1" -frames:v 1 "$work/cover.png"
sine=(-f lavfi -i "sine=frequency=440:sample_rate=44100,atrim=end_sample=8820")
tags=(-metadata title="Seed" -metadata artist="Fuzz" -metadata album="Corpus" -metadata album_artist="Various"
      -metadata track=1/2 -metadata disc=1/1 -metadata date=2020 -metadata compilation=1 -metadata lyrics="la la")
picture=(-i "$work/cover.png" -map 0 -map 1 -c:v copy -disposition:v attached_pic -metadata:s:v "comment=Cover (front)")

# index extension ffmpeg-options…
make() {
  local index=$1 extension=$2 name=$3; shift 3
  ff "$@" "$work/$name.$extension"
  { printf "\\x$(printf %02x "$index")"; cat "$work/$name.$extension"; } > "$out/$name-$extension"
}
make 0 mp3 cbr "${sine[@]}" "${picture[@]}" "${tags[@]}" -c:a libmp3lame -b:a 64k
make 0 mp3 vbr "${sine[@]}" "${tags[@]}" -c:a libmp3lame -q:a 6
make 1 flac flac "${sine[@]}" "${picture[@]}" "${tags[@]}" -c:a flac
make 2 m4a aac "${sine[@]}" "${picture[@]}" "${tags[@]}" -c:a aac -b:a 48k
make 2 m4a alac "${sine[@]}" "${tags[@]}" -c:a alac
make 3 wav wav "${sine[@]}" "${tags[@]}" -c:a pcm_s16le
make 4 aiff aiff "${sine[@]}" "${picture[@]}" "${tags[@]}" -c:a pcm_s16be -write_id3v2 1
make 6 ogg vorbis "${sine[@]}" "${tags[@]}" -c:a libvorbis
make 7 opus opus "${sine[@]}" "${tags[@]}" -c:a libopus -b:a 32k
make 8 caf caf "${sine[@]}" "${tags[@]}" -c:a alac
make 9 aac adts "${sine[@]}" -c:a aac -b:a 48k
make 11 wma wma "${sine[@]}" "${tags[@]}" -c:a wmav2
ls "$out"

# LRC texts for the lyrics parser: headers, enhanced word tags, several stamps
# on one line, CR LF line ends and broken tags.
lyrics=$out/lyrics
mkdir -p "$lyrics"
printf '[ar:Someone]\n[ti:Song]\n[length:03:20]\n[00:01.00]One\n[00:05.50]Two\n' > "$lyrics/headers.lrc"
printf '[00:01.00]<00:01.00>Hello <00:01.50>world\n[00:02.00]<00:02.00>Again  <00:02.40>  and\n' > "$lyrics/enhanced.lrc"
printf '[00:10.00][00:20.00]Chorus\n[00:15.00]Verse\n[00:05]\n' > "$lyrics/stamps.lrc"
printf '[00:01.00]One\r\n[00:02.00]Two\r\nPlain\r\n' > "$lyrics/crlf.lrc"
printf '[1:2]a\n[100:00.00]b\n[00:01.1234]c\n[00:75]d\nHi [00:01.00]\n[1:02:5]e\n' > "$lyrics/broken.lrc"
printf 'Just words\n\n  and  more   words\n' > "$lyrics/plain.txt"
ls "$lyrics"
