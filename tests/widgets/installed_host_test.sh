#!/usr/bin/env bash
# The installed widget host on a private X server: the desktop entry
# validates; started from its Exec line it places the three first-start
# widgets at their sizes; a click on a Recently Added cover reaches the
# velmox link handler; a window redraws on the reload signal and only then.
# Usage: installed_host_test.sh BUILD_DIR (needs DISPLAY and a session bus).
set -euo pipefail

build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmo-widgets-test.XXXXXX")
host_pid=""
cleanup() {
  if [ -n "$host_pid" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$scratch/host.log" ] && sed 's/^/host: /' "$scratch/host.log" >&2
  exit 1
}
# Polls a condition for up to $1 seconds; false when it never held.
within() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

: "${DISPLAY:?needs an X server}"
: "${DBUS_SESSION_BUS_ADDRESS:?needs a session bus}"

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" --component widgets >/dev/null
entry=$prefix/share/applications/app.velmo.widgets.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$entry")
[ "$exec_line" = "velmo-widgets" ] || fail "unexpected Exec line: $exec_line"

# The container: a song, two albums (the first with a cover) on both lists.
group=$scratch/group
mkdir -p "$group"
ffmpeg -loglevel error -f lavfi -i color=c=0xC83C28:s=64x64 -frames:v 1 "$group/cover.jpg"
printf '%s' '{"title":"First Song","artist":"An Artist","isPlaying":true,"updated":1}' >"$group/nowplaying.json"
albums='[{"id":"a\u001fb","title":"One","artist":"R","artworkFile":"cover.jpg"},{"id":"c","title":"Two","artist":"R"}]'
printf '%s' "$albums" >"$group/recent.json"
printf '%s' "$albums" >"$group/shelf.json"

# A velmox handler of the test's own, which records the links it gets.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
mkdir -p "$HOME" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
record=$scratch/links
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$record" >"$scratch/record-link"
chmod +x "$scratch/record-link"
cat >"$XDG_DATA_HOME/applications/velmo-link-recorder.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Link recorder
Exec=$scratch/record-link %u
MimeType=x-scheme-handler/velmox;
DESKTOP
printf '[Default Applications]\nx-scheme-handler/velmox=velmo-link-recorder.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION

PATH="$prefix/bin:$PATH" VELMO_APP_GROUP_DIR=$group QT_QPA_PLATFORM=xcb \
  $exec_line >"$scratch/host.log" 2>&1 &
host_pid=$!

# A window's line in the tree: `0x… "Title": (…)  WxH+X+Y  +X+Y`.
window_line() { xwininfo -root -tree | grep -F "\"$1\":" | head -1; }
placed() { [ -n "$(window_line "Now Playing")" ] && [ -n "$(window_line "Recently Added")" ] &&
  [ -n "$(window_line "From Your Shelf")" ]; }
within 30 placed || fail "the three widgets were not placed: $(xwininfo -root -tree)"
for expected in "Now Playing:364x170" "Recently Added:364x170" "From Your Shelf:364x382"; do
  title=${expected%%:*}
  size=${expected##*:}
  window_line "$title" | grep -qE " ${size}\+" || fail "$title is not $size: $(window_line "$title")"
done

# The first cover of Recently Added: the grid sits centred under the header.
recent=$(window_line "Recently Added")
origin=$(echo "$recent" | grep -oE '[0-9]+x[0-9]+[+-][0-9]+[+-][0-9]+' | head -1)
x=$(echo "$origin" | sed -E 's/^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$/\1/')
y=$(echo "$origin" | sed -E 's/^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$/\2/')
# The click waits for the first timeline's cover to be drawn where it lands:
# until the grid is laid out, the point holds the placeholder or nothing.
recent_id=$(echo "$recent" | awk '{print $1}')
near() { [ "$1" -ge $(($2 - 24)) ] && [ "$1" -le $(($2 + 24)) ]; }
cover_drawn() {
  xwd -silent -id "$recent_id" >"$scratch/recent.xwd" || return 1
  # shellcheck disable=SC2046
  set -- $(ffmpeg -loglevel error -i "$scratch/recent.xwd" -vf "crop=1:1:$((16 + 38)):95" -f rawvideo \
    -pix_fmt rgb24 - | od -An -tu1)
  [ $# -eq 3 ] && near "$1" 200 && near "$2" 60 && near "$3" 40
}
within 30 cover_drawn || fail "the first cover was never drawn where the click goes"
xdotool mousemove $((x + 16 + 38)) $((y + 95)) click 1
recorded() { [ -f "$record" ] && grep -qxF 'velmox://album/a%1Fb' "$record"; }
within 15 recorded || fail "the handler did not get the album link (got: $(cat "$record" 2>/dev/null))"

# Rewritten without the signal, the window stays as it was; with it, it redraws.
now_playing=$(window_line "Now Playing" | awk '{print $1}')
# On a loaded machine the window may still be drawing its first timeline:
# the comparison starts from a picture that holds still.
settled() {
  xwd -silent -id "$now_playing" >"$scratch/before.xwd"
  sleep 0.5
  xwd -silent -id "$now_playing" >"$scratch/settled.xwd"
  cmp -s "$scratch/before.xwd" "$scratch/settled.xwd"
}
within 15 settled || fail "the Now Playing window never stopped changing"
printf '%s' '{"title":"Second Song","artist":"Someone Else","isPlaying":false,"updated":2}' \
  >"$group/nowplaying.json.new"
mv "$group/nowplaying.json.new" "$group/nowplaying.json"
sleep 1.5
xwd -silent -id "$now_playing" >"$scratch/unsignalled.xwd"
cmp -s "$scratch/before.xwd" "$scratch/unsignalled.xwd" || fail "the window changed without a reload signal"
gdbus emit --session --object-path /app/velmo/mac --signal app.velmo.mac.Widgets.ReloadTimelines "NowPlaying" \
  >/dev/null
redrawn() {
  xwd -silent -id "$now_playing" >"$scratch/after.xwd"
  ! cmp -s "$scratch/before.xwd" "$scratch/after.xwd"
}
within 10 redrawn || fail "the window did not redraw on ReloadTimelines"

# An orderly quit keeps the placements.
kill "$host_pid"
wait "$host_pid" || true
host_pid=""
placements=$XDG_CONFIG_HOME/app.velmo.widgets/defaults.json
[ -f "$placements" ] || fail "no placements in $placements"
for kind in NowPlaying RecentlyAdded Shelf; do
  grep -q "\"$kind\"" "$placements" || fail "$kind is not among the placements: $(cat "$placements")"
done
echo "PASS"
