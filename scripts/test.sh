#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks) and runs
# every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$root/build}
"$root/scripts/check-include-order.sh"
"$root/scripts/build.sh"
jobs=$(nproc)
# Tests that need the sound server fail instead of skipping without it.
export VELMO_REQUIRE_PULSE=1
# So do the keyring tests without the Secret Service that test-env.sh starts.
export VELMO_REQUIRE_KEYRING=1
# So does the browser page's test without Chromium (scripts/deps.sh installs it).
export VELMO_REQUIRE_BROWSER=1
# So do the DNS-SD tests without the Avahi daemon of the private network,
# which needs root (as in CI).
if [ "$(id -u)" -eq 0 ]; then export VELMO_REQUIRE_DNSSD=1; fi
# And so do the full-disk tests without the small tmpfs they mount as root.
if [ "$(id -u)" -eq 0 ]; then export VELMO_REQUIRE_MOUNT=1; fi
"$root/scripts/test-env.sh" ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
