#!/usr/bin/env bash
# Runs Velmo, Strawberry and Quod Libet over the same corpus and prints, side
# by side: the time from launch to the first window on screen, the resident
# memory 5 s later (the player and every process below it), and the share
# of one core the player takes while playing a FLAC album with its window
# open and with it minimised (its windows unmapped, as a window manager
# does when it minimises them). Each player runs in a home of its own, with
# its library of the corpus made before it is timed.
#
#   bench/compare_players.sh [--install] CORPUS [SECONDS]
#
# CORPUS is a folder of about 2,000 files, such as bench/make_import_corpus.sh
# makes; SECONDS (default 20) is each processor measurement. --install
# installs Debian's strawberry and quodlibet first (they are needed for this
# comparison only, and nothing else installs them). Needs a display and a
# sound server: run it under scripts/test-env.sh. VELMO_BUILD_DIR names the
# build (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$root/build}
if [ "${1:-}" = --install ]; then
  shift
  apt-get install -y strawberry quodlibet
fi
corpus=$(cd "${1:?usage: compare_players.sh [--install] CORPUS [SECONDS]}" && pwd)
seconds=${2:-20}
app="$build/velmo/velmo"
import="$build/bench/velmo_bench_import"
for tool in ffmpeg xdotool sqlite3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install ffmpeg xdotool sqlite3" >&2; exit 2; }
done
# A player that is not installed is left out, and said so.
others=()
for player in strawberry quodlibet; do
  if command -v "$player" >/dev/null; then
    others+=("$player")
  else
    echo "$player is missing: run with --install to compare with it" >&2
  fi
done
for binary in "$app" "$import"; do
  [ -x "$binary" ] || { echo "$binary is missing: build it first" >&2; exit 2; }
done
if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "no display or session bus: run under scripts/test-env.sh" >&2
  exit 2
fi

work=$(mktemp -d)
runner=
stop_player() {
  [ -n "$runner" ] || return 0
  local pid
  for pid in $(tree_of "$runner"); do kill -TERM "$pid" 2>/dev/null || true; done
  for _ in $(seq 1 100); do kill -0 "$runner" 2>/dev/null || break; sleep 0.1; done
  for pid in $(tree_of "$runner"); do kill -KILL "$pid" 2>/dev/null || true; done
  wait "$runner" 2>/dev/null || true
  runner=
}
trap 'stop_player; rm -rf "$work"' EXIT

# Process $1 and every process below it.
tree_of() {
  local pid=$1 child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do tree_of "$child"; done
}
# Resident memory of a process tree [KiB].
tree_rss() {
  local total=0 pid kib
  for pid in $(tree_of "$1"); do
    kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}
# Processor time of a process tree [clock ticks].
tree_ticks() {
  local total=0 pid ticks
  for pid in $(tree_of "$1"); do
    ticks=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat" 2>/dev/null || echo 0)
    total=$((total + ${ticks:-0}))
  done
  echo "$total"
}
# The share of one core the tree of $1 takes over $seconds [%].
cpu_share() {
  local before after
  before=$(tree_ticks "$1")
  sleep "$seconds"
  after=$(tree_ticks "$1")
  awk -v a="$before" -v b="$after" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "%.1f", (b - a) / hz / s * 100 }'
}
# The windows on screen of the tree of $1.
tree_windows() {
  local pid
  for pid in $(tree_of "$1"); do xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true; done
}
# Waits, up to 180 s, until the tree of $1 takes under 3 % of a core over
# 2 s: the work a start leaves running (a library scan, the first analysis
# of new files) is no part of what playing costs.
settle() {
  local before after
  for _ in $(seq 1 90); do
    before=$(tree_ticks "$1")
    sleep 2
    after=$(tree_ticks "$1")
    awk -v a="$before" -v b="$after" -v hz="$(getconf CLK_TCK)" 'BEGIN { exit !((b - a) / hz / 2 < 0.03) }' && return
  done
}
now_ms() { date +%s%3N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# Runs "$@" in the home $1.
in_home() {
  local home=$1
  shift
  mkdir -p "$home"
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" "$@"
}
# Starts "$@" in the home $1 in the background; sets $runner.
start_in() {
  local home=$1
  shift
  mkdir -p "$home"
  in_home "$home" "$@" >>"$home/player.log" 2>&1 &
  runner=$!
}
# Waits up to $2 s for a window of the tree of $1; the time it took [ms].
first_window_ms() {
  local start=$3 deadline=$(($(date +%s) + $2))
  until [ -n "$(tree_windows "$1")" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo -1; return; }
    sleep 0.02
  done
  echo $(($(now_ms) - start))
}

# The FLAC album every player plays: ten 3-minute tracks.
album="$work/album"
mkdir -p "$album"
for n in $(seq -w 1 10); do
  ffmpeg -v error -y -f lavfi -i "sine=frequency=$((200 + 40 * 10#$n)):duration=180:sample_rate=44100" -ac 2 \
    -metadata title="Track $n" -metadata artist="Compare" -metadata album="FLAC Album" -metadata track="$n" \
    -c:a flac "$album/$n Track.flac"
done
album_files=("$album"/*.flac)

# --- Velmo: the corpus imported as the application imports it, online
# features off; the album played through the "ShuffleLibrary" intent from
# a home whose library is the album alone.
velmo_home="$work/velmo"
velmo_play_home="$work/velmo-play"
"$import" "$velmo_home/.local/share/app.velmo.mac" "$corpus" >/dev/null
"$import" "$velmo_play_home/.local/share/app.velmo.mac" "$album" >/dev/null
for home in "$velmo_home" "$velmo_play_home"; do
  mkdir -p "$home/.config/app.velmo.mac"
  printf '{"version":1,"generation":1,"values":{"online.enabled":{"bool":false},"mac.welcomeAlbumSeeded":{"bool":true}}}' \
    >"$home/.config/app.velmo.mac/defaults.json"
done

# --- Strawberry: a first start makes its database; the corpus is added as
# its collection folder and scanned before the timed start.
strawberry_home="$work/strawberry"
strawberry_db="$strawberry_home/.local/share/strawberry/strawberry/strawberry.db"
prepare_strawberry() {
  start_in "$strawberry_home" strawberry
  for _ in $(seq 1 300); do [ -s "$strawberry_db" ] && break; sleep 0.1; done
  sleep 2
  stop_player
  sqlite3 "$strawberry_db" "INSERT INTO directories (path, subdirs) VALUES ('$corpus', 1);"
  start_in "$strawberry_home" strawberry
  for _ in $(seq 1 600); do
    [ "$(sqlite3 "$strawberry_db" 'SELECT COUNT(*) FROM songs' 2>/dev/null || echo 0)" -ge 2000 ] && break
    sleep 0.5
  done
  stop_player
}

# --- Quod Libet: the corpus as its library folder, scanned by a first start.
ql_home="$work/quodlibet"
prepare_quodlibet() {
  mkdir -p "$ql_home/.config/quodlibet" "$ql_home/.quodlibet"
  printf '[settings]\nscan = %s\n[library]\nrefresh_on_start = true\n' "$corpus" \
    | tee "$ql_home/.config/quodlibet/config" >"$ql_home/.quodlibet/config"
  start_in "$ql_home" quodlibet
  sleep 60
  stop_player
}

# One player: the timed start and its memory, then the album playing with
# the window open and with it minimised. $1 names it, $2 is its home, $3
# the home it plays the album from; then the command that starts it.
measure() {
  local name=$1 home=$2 play_home=$3 start first rss open minimised window
  shift 3
  start=$(now_ms)
  start_in "$home" "$@"
  first=$(first_window_ms "$runner" 120 "$start")
  sleep 5
  rss=$(tree_rss "$runner")
  if [ "$home" != "$play_home" ]; then
    stop_player
    start_in "$play_home" "$@"
    first_window_ms "$runner" 120 "$(now_ms)" >/dev/null
  fi
  settle "$runner"
  case $name in
    velmo) in_home "$play_home" "$1" --intent=ShuffleLibrary ;;
    strawberry) in_home "$home" strawberry --load "${album_files[@]}" && in_home "$home" strawberry --play ;;
    quodlibet) in_home "$home" quodlibet --play-file="${album_files[0]}" ;;
  esac >/dev/null 2>&1 || true
  sleep 5
  # Velmo's intent opens Now Playing over the main window: put it away, so
  # that the main window alone shows, as in the other players.
  for window in $(tree_windows "$runner"); do
    case $(xdotool getwindowname "$window" 2>/dev/null) in
      "Now Playing"*) xdotool windowunmap "$window" 2>/dev/null || true ;;
    esac
  done
  sleep 2
  open=$(cpu_share "$runner")
  for window in $(tree_windows "$runner"); do xdotool windowunmap "$window" 2>/dev/null || true; done
  sleep 2
  minimised=$(cpu_share "$runner")
  stop_player
  printf '%-11s %9s %12s %14s %15s   (load %s)\n' "$name" "$first" "$((rss / 1024))" "$open" "$minimised" "$(load)"
}

printf '%-11s %9s %12s %14s %15s\n' player "first ms" "memory MiB" "playing open %" "minimised %"
measure velmo "$velmo_home" "$velmo_play_home" "$app"
for player in "${others[@]}"; do
  case $player in
    strawberry) prepare_strawberry && measure strawberry "$strawberry_home" "$strawberry_home" strawberry ;;
    quodlibet) prepare_quodlibet && measure quodlibet "$ql_home" "$ql_home" quodlibet ;;
  esac
done
