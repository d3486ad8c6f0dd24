#!/usr/bin/env bash
# Runs a command in the test environment: a temporary HOME and XDG folders,
# an offscreen Qt platform, a private D-Bus session bus, a private PulseAudio
# daemon with two null sinks ("velmo_a", the default, and "velmo_b"), a
# Secret Service (gnome-keyring) on that bus and a private X server
# (scripts/own-display.sh) as DISPLAY, for the snapshot program and the
# benchmarks, which run on the xcb platform: the offscreen one renders Qt Quick
# in software and silently drops shader effects. View tests start an X server
# of their own. Nothing a test does reaches the real user's data, session, sound
# or screen.
set -euo pipefail

# A private network with a DNS-SD daemon of its own (scripts/test-network.sh).
if [ -z "${VELMO_TEST_NETWORK:-}" ]; then exec "$(dirname "$0")/test-network.sh" "$0" "$@"; fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmo-test.XXXXXX")
pulse_pid=""
cleanup() {
  for pid in $pulse_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# Mesa's compiled shaders, shared by every view test of the run.
export MESA_SHADER_CACHE_DIR="$scratch/mesa-shader-cache"
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS PULSE_SERVER PULSE_COOKIE

# The sound server: started in the foreground of its own process (root may run
# it this way too), found only through PULSE_SERVER, never autospawned.
if command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
  pulse="$scratch/pulse"
  mkdir -p "$pulse"
  socket="$XDG_RUNTIME_DIR/pulse-native"
  cat >"$pulse/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=velmo_a sink_properties=device.description=velmo_a
load-module module-null-sink sink_name=velmo_b sink_properties=device.description=velmo_b
set-default-sink velmo_a
PA
  echo "autospawn = no" >"$pulse/client.conf"
  export PULSE_CLIENTCONFIG="$pulse/client.conf"
  export PULSE_SERVER="unix:$socket"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit --disallow-module-loading=no \
    --realtime=no --high-priority=no -n -F "$pulse/server.pa" \
    --log-target="file:$pulse/log" </dev/null >/dev/null 2>&1 &
  pulse_pid=$!
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "test-env: the private PulseAudio daemon did not start:" >&2
    cat "$pulse/log" >&2 || true
    unset PULSE_SERVER
  fi
fi

# Inside the private session bus: a Secret Service of its own, gnome-keyring
# with a new login keyring (in the temporary home) unlocked with an empty
# password, which ends with the bus.
in_session='
if command -v gnome-keyring-daemon >/dev/null; then
  printf "\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
    echo "test-env: the private Secret Service did not start" >&2
fi
exec "$@"'

# Not exec: the cleanup above must run when the command ends.
status=0
"$(dirname "$0")/own-display.sh" dbus-run-session -- bash -c "$in_session" test-env "$@" || status=$?
exit $status
