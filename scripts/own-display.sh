#!/usr/bin/env bash
# Runs a command with a private X server (Xvfb, OpenGL through Mesa's
# llvmpipe) as DISPLAY, stopped when the command ends. Each view test gets its
# own: windows that ask for the keyboard focus would otherwise take it from a
# test running beside them on a shared server. Without Xvfb the command runs
# as it is.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then exec "$@"; fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmo-display.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# It picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset +extension GLX \
  3>"$scratch/display" </dev/null >/dev/null 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
if [ -s "$scratch/display" ]; then
  export DISPLAY=":$(head -n1 "$scratch/display")"
else
  echo "own-display: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2 || true
fi

# Not exec: the cleanup above must run when the command ends.
status=0
"$@" || status=$?
exit $status
