#!/usr/bin/env bash
# Times velmo_bench_import beside another player's import of the same
# folder, round by round, with the load average of each round: mpd's
# database update (tags only), or with --quodlibet Quod Libet's library scan
# and save (bench/quodlibet_import.py). mpd runs with a throw-away
# configuration on a free loopback port with a null output. The goal: the
# import takes at most half of the other's time (medians), on a warm file
# cache. For the figure on two cores run it under `taskset -c 0,1`.
#
#   bench/compare_import.sh [--quodlibet] [--install] CORPUS [ROUNDS]
#
# CORPUS is a folder of music, such as bench/make_import_corpus.sh makes.
# --install installs the other player from Debian when it is missing (it is
# needed for this comparison only). VELMO_BUILD_DIR names the build (default
# build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$root/build}
other=mpd
install=
while [ $# -gt 0 ]; do
  case $1 in
  --quodlibet) other=quodlibet ;;
  --install) install=1 ;;
  *) break ;;
  esac
  shift
done
corpus=$(cd "${1:?usage: compare_import.sh [--quodlibet] [--install] CORPUS [ROUNDS]}" && pwd)
rounds=${2:-5}
import="$build/bench/velmo_bench_import"
if [ "$other" = quodlibet ]; then tools=(quodlibet); packages=(quodlibet); else tools=(mpd mpc); packages=(mpd mpc); fi
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    if [ -n "$install" ]; then
      sudo=; [ "$(id -u)" -ne 0 ] && sudo=sudo
      $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}"
    else
      echo "$tool is missing: run with --install, or apt-get install ${packages[*]}" >&2
      exit 2
    fi
  fi
done
if [ ! -x "$import" ]; then
  echo "$import is missing: build it with scripts/build.sh" >&2
  exit 2
fi

work=$(mktemp -d)
mpd_pid=
stop_mpd() {
  if [ -n "$mpd_pid" ]; then
    kill "$mpd_pid" 2>/dev/null || true
    wait "$mpd_pid" 2>/dev/null || true
    mpd_pid=
  fi
}
trap 'stop_mpd; rm -rf "$work"' EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
now() { date +%s.%N; }
load() { cut -d' ' -f1 /proc/loadavg; }

# One update of a fresh database: mpd starts over an empty music folder (so
# that its own first scan finds nothing), then the corpus's entries are
# linked in (hidden ones, which the import skips, are not) and updated.
mpd_seconds() {
  local dir="$work/mpd" port
  rm -rf "$dir"
  mkdir -p "$dir/music"
  port=$(free_port)
  cat >"$dir/mpd.conf" <<EOF
music_directory "$dir/music"
db_file "$dir/database"
log_file "$dir/log"
pid_file "$dir/pid"
bind_to_address "127.0.0.1"
port "$port"
auto_update "no"
audio_output {
  type "null"
  name "null"
}
EOF
  mpd --no-daemon "$dir/mpd.conf" >"$dir/stdout" 2>&1 &
  mpd_pid=$!
  local tries=0
  until mpc -q --host 127.0.0.1 --port "$port" status >/dev/null 2>&1; do
    if ((++tries > 100)) || ! kill -0 "$mpd_pid" 2>/dev/null; then
      echo "mpd did not start:" >&2
      cat "$dir/stdout" "$dir/log" >&2 2>/dev/null || true
      exit 1
    fi
    sleep 0.05
  done
  local entry start end songs cpu_start cpu_end
  for entry in "$corpus"/*; do
    ln -s "$entry" "$dir/music/"
  done
  cpu_start=$(cpu_ticks "$mpd_pid")
  start=$(now)
  mpc -q --host 127.0.0.1 --port "$port" update --wait
  end=$(now)
  cpu_end=$(cpu_ticks "$mpd_pid")
  songs=$(mpc --host 127.0.0.1 --port "$port" stats | sed -n 's/^Songs: *//p')
  stop_mpd
  awk -v a="$start" -v b="$end" -v c="$cpu_start" -v d="$cpu_end" -v hz="$(getconf CLK_TCK)" -v songs="$songs" \
    'BEGIN { printf "%.3f %.2f %s\n", b - a, (d - c) / hz, songs }'
}

# The processor time a process has used, in clock ticks. mpd's update runs
# at the idle scheduling class, so on a busy machine it waits far longer than
# it works: its processor time tells what the update costs.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# One scan of a fresh Quod Libet library, saved: its seconds, processor
# seconds and songs.
quodlibet_seconds() {
  rm -rf "$work/quodlibet"
  mkdir -p "$work/quodlibet"
  /usr/bin/python3 "$root/bench/quodlibet_import.py" "$corpus" "$work/quodlibet" 2>/dev/null
}

velmo_seconds() {
  rm -rf "$work/library"
  "$import" "$work/library" "$corpus" | sed -n 's/^\([0-9]*\) files, .*, \([0-9.]*\) s, .*$/\2 \1/p'
}

# Warms the file cache.
find "$corpus" -type f -exec cat {} + >/dev/null

other_times=()
other_cpu=()
velmo_times=()
for ((round = 1; round <= rounds; ++round)); do
  read -r m m_cpu songs < <("${other}_seconds")
  read -r v files < <(velmo_seconds)
  other_times+=("$m")
  other_cpu+=("$m_cpu")
  velmo_times+=("$v")
  printf 'round %d: %s %s s (processor %s s, %s songs), velmo %s s (%s files) (load %s)\n' \
    "$round" "$other" "$m" "$m_cpu" "$songs" "$v" "$files" "$(load)"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m=$(median "${other_times[@]}")
c=$(median "${other_cpu[@]}")
v=$(median "${velmo_times[@]}")
awk -v o="$other" -v m="$m" -v c="$c" -v v="$v" -v cores="$(nproc)" 'BEGIN {
  printf "median on %d cores: %s %.3f s (processor %.2f s), velmo %.3f s, %s/velmo %.2f (goal: at least 2)\n",
    cores, o, m, c, v, o, m / v }'
