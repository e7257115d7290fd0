#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that building, running and testing need.
# Runs apt-get only for what is missing; needs root (or sudo) on a fresh machine.
# Usage: install-deps.sh [--list] [GROUP...]
#   GROUP adds packages beyond those every build and test needs:
#     fuzz      clang and its libFuzzer runtime, for the fuzz targets
#     package   what CPack needs to make the Debian package, and the checks of
#               tools/package.sh --check (lintian, appstreamcli, man; the
#               desktop-file-validate it runs is in the base list)
# With --list it only prints the package names, one per line.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libxcb1-dev
  # found by Qt's CMake package; without it every configure reports it missing
  libxkbcommon-dev
  # Qt's own texts in Russian (context menus, standard buttons)
  qt6-translations-l10n
  googletest libgtest-dev libgmock-dev
  dovecot-core dovecot-pop3d
  python3 procps
  libssl-dev openssl
  # a real desktop for the end-to-end test: display, window queries, window manager, tray,
  # keys and clicks, screenshots
  xvfb xauth x11-utils openbox trayer xdotool imagemagick
  # a Wayland desktop for the end-to-end test and the tray bench: compositor, bar with a tray,
  # screenshots, notification daemon, Qt's Wayland platform; a private session bus and busctl,
  # which makoctl and the test use to ask it
  sway waybar grim mako-notifier qt6-wayland dbus systemd
  # the start at login's desktop entry, checked and launched as a desktop does
  desktop-file-utils libglib2.0-bin
)
declare -A groups=(
  [fuzz]="clang libclang-rt-14-dev"
  [package]="dpkg-dev file lintian appstream man-db"
)

list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
fi
for group in "$@"; do
  [ -n "${groups[$group]:-}" ] || { echo "install-deps.sh: unknown group '$group'" >&2; exit 2; }
  read -ra extra <<<"${groups[$group]}"
  packages+=("${extra[@]}")
done

if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
