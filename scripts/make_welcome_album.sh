#!/usr/bin/env bash
# Makes the welcome album the application copies into a new library: a few
# short generated tracks, tagged as the album TITLE by Velmo, in
# OUT/WelcomeAlbum/welcome-N.m4a, and the album's cover as "OUT/TITLE.jpg".
# Needs only ffmpeg (and the DejaVu fonts for the cover's text).
# Usage: make_welcome_album.sh OUT TITLE
set -euo pipefail
out=$1
title=$2
ffmpeg=${FFMPEG:-ffmpeg}
fonts=/usr/share/fonts/truetype/dejavu

mkdir -p "$out/WelcomeAlbum"
work=$(mktemp -d "$out/.making.XXXXXX")
trap 'rm -rf "$work"' EXIT

# drawtext takes its text from a file, so that no character of the title is
# read as filter syntax.
printf '%s' "$title" >"$work/title.txt"
printf 'Velmo' >"$work/artist.txt"
text=""
if [ -f "$fonts/DejaVuSans-Bold.ttf" ] && [ -f "$fonts/DejaVuSans.ttf" ]; then
  text=",drawtext=fontfile=$fonts/DejaVuSans-Bold.ttf:textfile=$work/title.txt:fontcolor=white@0.95:fontsize=66:x=(w-text_w)/2:y=h*0.2"
  text+=",drawtext=fontfile=$fonts/DejaVuSans.ttf:textfile=$work/artist.txt:fontcolor=white@0.8:fontsize=32:x=(w-text_w)/2:y=h*0.2+86"
fi

# A dawn sky with the sun low over the horizon.
sun="hypot(X-W/2,Y-H*0.8)"
"$ffmpeg" -nostdin -v error -y -f lavfi -i "color=c=black:s=600x600:d=1,format=rgb24" \
  -vf "geq=r='min(255,25+215*pow(Y/H,1.6)+230*exp(-$sun/70))':g='min(255,30+120*pow(Y/H,2.2)+200*exp(-$sun/60))':b='min(255,80+40*(Y/H)-30*pow(Y/H,3)+120*exp(-$sun/50))'$text" \
  -frames:v 1 -q:v 3 -fflags +bitexact -flags:v +bitexact "$work/cover.jpg"

# Each track: four bars of plucked chords over the given roots (Hz), one
# pluck per beat, faded out at the end. Pitches: root, major or minor third,
# fifth, octave.
track() {
  local number=$1 name=$2 beat=$3 third=$4 r0=$5 r1=$6 r2=$7 r3=$8
  local bar seconds
  bar=$(awk "BEGIN{print $beat*4}")
  seconds=$(awk "BEGIN{print $beat*32}")
  local root="if(eq(ld(0),0),$r0,if(eq(ld(0),1),$r1,if(eq(ld(0),2),$r2,$r3)))"
  local expr="st(0,mod(floor(t/$bar),4));st(1,$root);st(2,mod(t,$beat));st(3,exp(-4*ld(2))*min(1,ld(2)*200));"
  expr+="0.16*ld(3)*(sin(2*PI*ld(1)*t)+0.55*sin(2*PI*ld(1)*$third*t)+0.45*sin(2*PI*ld(1)*1.4983*t)+0.25*sin(2*PI*ld(1)*2*t))"
  "$ffmpeg" -nostdin -v error -y -f lavfi -i "aevalsrc=exprs='$expr':s=44100:d=$seconds:c=stereo" \
    -i "$work/cover.jpg" -map 0:a -map 1:v \
    -af "afade=t=in:d=0.05,afade=t=out:st=$(awk "BEGIN{print $seconds-1.5}"):d=1.5" \
    -c:a aac -b:a 128k -c:v copy -disposition:v:0 attached_pic \
    -metadata title="$name" -metadata artist=Velmo -metadata album_artist=Velmo -metadata album="$title" \
    -metadata track="$number/3" -metadata date=2026 -metadata genre=Ambient \
    -fflags +bitexact -flags:a +bitexact "$work/welcome-$number.m4a"
}

track 1 "Hello" 0.375 1.2599 261.63 220.00 174.61 196.00
track 2 "Open Window" 0.3 1.1892 220.00 174.61 261.63 196.00
track 3 "Long Way Home" 0.45 1.2599 196.00 246.94 164.81 174.61

# The content appears only whole.
for number in 1 2 3; do
  mv -f "$work/welcome-$number.m4a" "$out/WelcomeAlbum/welcome-$number.m4a"
done
mv -f "$work/cover.jpg" "$out/$title.jpg"
