#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Does nothing,
# quickly and without network, when every package is already present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache clang lld
  # libFuzzer and the sanitizer runtimes of clang (only recommended by it)
  libclang-rt-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-svg-dev qt6-shadertools-dev qt6-5compat-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects
  qml6-module-qtmultimedia qt6-qpa-plugins libgl-dev
  # WebP (and other) image readers: video thumbnails may come as WebP
  qt6-image-formats-plugins
  # the folder dialog's own view, where the desktop offers none
  qml6-module-qt-labs-folderlistmodel
  # the icon font the build bundles (Apache-2.0) and the family snapshots pin
  fonts-material-design-icons-iconfont fonts-dejavu-core
  # the share card's rounded type (OFL), bundled so every machine draws the
  # same image
  fonts-quicksand
  qcoro-qt6-dev qtkeychain-qt6-dev
  # the Secret Service client that qtkeychain loads at run time
  libsecret-1-0
  # media and formats
  libtag1-dev libchromaprint-dev libebur128-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  # audio CDs: drives, secure ripping and disc ids
  libcdio-dev libcdio-paranoia-dev libdiscid-dev
  # crypto, text, archives, servers, discovery; ".local" names through the
  # system resolver, for receivers found by DNS-SD
  libssl-dev libicu-dev libzip-dev libmicrohttpd-dev libavahi-compat-libdnssd-dev libnss-mdns
  # artist photos framed on their subject: faces (with the cascades of
  # opencv-data) and saliency; never the GUI module, which brings Qt 5
  libopencv-core-dev libopencv-imgproc-dev libopencv-objdetect-dev opencv-data
  # the library index's JSON (Qt's JSON DOM is too slow for large libraries)
  libsimdjson-dev
  # tests and benchmarks (desktop-file-validate checks the installed menu entry)
  libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils
  # the view tests' private X server, with OpenGL from Mesa's llvmpipe
  xvfb xauth libgl1-mesa-dri
  dbus dbus-x11 ffmpeg sox coreutils
  # the backup tests read packages with unzip/zipinfo and make hostile ones with zip
  zip unzip
  # a Secret Service on the private session bus, and a client that reads it
  gnome-keyring libsecret-tools
  # fpcalc, the reference for our audio fingerprints
  libchromaprint-tools
  # an MPRIS client that drives the player over the private session bus
  playerctl
  # the fake desktop portal's file chooser, a program of its own on a bus
  python3-dbus python3-gi
  # a private sound server with null sinks for the audio output tests
  pulseaudio pulseaudio-utils
  # the tests' private network: a DNS-SD daemon and its browser, and an HTTP
  # client for the phone-link servers
  iproute2 avahi-daemon avahi-utils curl
  # a headless browser driven over WebDriver for the upload page's tests
  chromium chromium-driver
  # the widget host's tests: window lists and grabs (xwininfo, xwd), clicks
  # (xdotool) and the desktop entry's check
  x11-utils xdotool x11-apps desktop-file-utils
)

# One dpkg-query for all of them: each call parses dpkg's whole status file.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
