#!/usr/bin/env bash
# Installs what is missing, builds and starts Velmo. Without a display it
# starts under a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
app="$build/velmo/velmo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Velmo under xvfb-run (a virtual X server); nothing is shown on screen."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$app" "$@"
fi
exec "$app" "$@"
