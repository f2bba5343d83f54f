#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing kelto need, when missing.
# Runs apt-get as root, or through sudo otherwise.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    qt6-base-dev libgl-dev libfontconfig-dev
    libseccomp-dev
    fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei
    xvfb xauth x11-apps imagemagick dbus dbus-daemon dbus-x11
    libxcb1-dev libxcb-damage0-dev
    openbox xdotool x11-utils x11-xkb-utils wmctrl at-spi2-core python3-pyatspi orca
    libbenchmark-dev
    fuse3 libfuse3-dev
    libpq-dev postgresql-15 openssl
    libsimdjson-dev qt6-charts-dev libqt6opengl6-dev poppler-utils qt6-qpa-plugins
    clang libclang-rt-14-dev
    desktop-file-utils appstream xdg-utils libfile-mimeinfo-perl shared-mime-info
    man-db lintian dpkg-dev file xdotool librsvg2-bin
    debhelper devscripts
    qt6-qpa-plugins qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
