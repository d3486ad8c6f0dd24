#!/usr/bin/env bash
# Runs a command in a private network: its own network namespace with
# loopback and a veth pair on 192.0.2.0/24 (a documentation range no real
# network uses), a private /run with a private system bus, and an Avahi
# daemon on the veth link, so that DNS-SD publishing and browsing are real
# and reach nothing outside. Needs root (as in CI); without it the command
# runs as it is, and DNS-SD is not available.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
    echo "test-network: not root, so no private network: DNS-SD tests cannot run" >&2
    export VELMO_TEST_NETWORK=0
    exec "$@"
  fi
  exec unshare --net --mount --propagation private -- "$0" --inside "$@"
fi
shift

net=$(mktemp -d "${TMPDIR:-/tmp}/velmo-net.XXXXXX")
bus_pid=""
avahi_pid=""
cleanup() {
  for pid in $avahi_pid $bus_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$net"
}
trap cleanup EXIT

ip link set lo up
ip link add velmo0 type veth peer name velmo1
ip addr add 192.0.2.1/24 dev velmo0
ip addr add 192.0.2.2/24 dev velmo1
ip link set velmo0 up
ip link set velmo1 up

# Only this namespace sees the new /run: the daemons' sockets and pid files
# never meet the machine's own.
mount -t tmpfs -o mode=755 velmo-run /run
mkdir -p /run/dbus /run/avahi-daemon

# A system bus that lets everyone own and call everything, and starts no
# services by itself.
cat >"$net/system-bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$net/system-bus.conf" --nofork --nopidfile >"$net/bus.log" 2>&1 &
bus_pid=$!
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
for _ in $(seq 50); do
  [ -S /run/dbus/system_bus_socket ] && break
  sleep 0.1
done

if command -v avahi-daemon >/dev/null; then
  cat >"$net/avahi-daemon.conf" <<'CONF'
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=velmo0
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-workstation=no
publish-hinfo=no
CONF
  avahi-daemon -f "$net/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
    >"$net/avahi.log" 2>&1 &
  avahi_pid=$!
  up=""
  for _ in $(seq 100); do
    if grep -q "Server startup complete" "$net/avahi.log" 2>/dev/null; then
      up=1
      break
    fi
    sleep 0.1
  done
  if [ -z "$up" ]; then
    echo "test-network: the Avahi daemon did not start:" >&2
    cat "$net/avahi.log" >&2 || true
  fi
else
  echo "test-network: avahi-daemon is not installed: DNS-SD tests cannot run" >&2
fi

# Not exec: the cleanup above must run when the command ends.
export VELMO_TEST_NETWORK=1
status=0
"$@" || status=$?
exit $status
