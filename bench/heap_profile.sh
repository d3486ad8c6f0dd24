#!/usr/bin/env bash
# A heap profile of the application's start over the libraries that
# velmo_bench_startup keeps in WORK_DIR (run it once first): heaptrack runs
# velmo until it has reported its resident memory, then prints the peak
# heap, the places that held the most memory at the peak, and the resident
# memory the application reported.
#
#   bench/heap_profile.sh [--install] WORK_DIR [TRACKS...]
#
# TRACKS are the library sizes (default 2000 100000). --install installs
# Debian's heaptrack first (it is needed for this profile only).
# VELMO_BUILD_DIR names the build (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$root/build}
if [ "${1:-}" = --install ]; then
  shift
  apt-get install -y heaptrack
fi
work=$(cd "${1:?usage: heap_profile.sh [--install] WORK_DIR [TRACKS...]}" && pwd)
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(2000 100000)
if ! command -v heaptrack >/dev/null; then
  echo "heaptrack is missing: run with --install (or apt-get install heaptrack)" >&2
  exit 2
fi
app="$build/velmo/velmo"
[ -x "$app" ] || { echo "$app is missing: build it first" >&2; exit 2; }

# Whether process $1 runs below process $2.
descends_from() {
  local pid=$1
  while [ "$pid" -gt 1 ]; do
    pid=$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null || echo 1)
    [ "$pid" = "$2" ] && return 0
  done
  return 1
}

# HEAP_PROFILE_KEEP names a folder that keeps heaptrack's data for
# heaptrack_gui or a longer heaptrack_print.
if [ -n "${HEAP_PROFILE_KEEP:-}" ]; then
  mkdir -p "$HEAP_PROFILE_KEEP"
  out=$(cd "$HEAP_PROFILE_KEEP" && pwd)
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
for size in "${sizes[@]}"; do
  if [ "$size" = 100000 ]; then home="$work/home"; else home="$work/home-$size"; fi
  if [ ! -f "$home/.local/share/app.velmo.mac/library-v1.json" ]; then
    echo "$home holds no library: run velmo_bench_startup --tracks $size $work first" >&2
    exit 2
  fi
  log="$out/velmo-$size.log"
  (
    export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
      XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" VELMO_REPORT_STARTUP=1
    exec dbus-run-session -- heaptrack -o "$out/heap-$size" "$app"
  ) >"$log" 2>&1 &
  runner=$!
  for _ in $(seq 1 600); do
    grep -q '^rss-kib=' "$log" && break
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.5
  done
  # heaptrack runs velmo below it; ask that velmo, and no other, to quit.
  for pid in $(pgrep -x velmo || true); do
    if descends_from "$pid" "$runner"; then kill -TERM "$pid"; fi
  done
  wait "$runner" || true
  echo "== $size tracks: $(grep -E '^(first-frame-ms|rss-kib)=' "$log" | tr '\n' ' ')(load $(cut -d' ' -f1-3 /proc/loadavg))"
  # One of the two names exists; ls fails on the other.
  data=$(ls "$out"/heap-"$size"*.zst "$out"/heap-"$size"*.gz 2>/dev/null | head -1 || true)
  [ -n "$data" ] || { echo "heaptrack wrote no data; its output:" >&2; cat "$log" >&2; exit 1; }
  heaptrack_print --print-peaks 1 --print-allocators 0 --print-temporary 0 --print-leaks 0 \
    --print-histogram '' --peak-limit 40 --sub-peak-limit 4 "$data" | sed -n '/PEAK MEMORY CONSUMERS/,$p' | head -400 \
    || true # head closes the pipe early
done
