#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then configures and builds.
# Usage: scripts/setup.sh [build-dir]
#        scripts/setup.sh --packages-only   (the packages, no build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
packages_only=0
if [ "${1:-}" = "--packages-only" ]; then
    packages_only=1
    shift
fi
build=${1:-$here/build}

# Real package names only: a name Debian merely provides (a virtual one) never
# shows as installed, and would send every run back to apt-get.
packages=(
    build-essential cmake ninja-build ccache pkg-config lld
    qt6-base-dev qt6-base-dev-tools qt6-5compat-dev qt6-charts-dev qt6-webengine-dev libgl-dev
    libqt6svg6 breeze-icon-theme
    libgtest-dev libgmock-dev googletest
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
    libquazip1-qt6-dev libxlsxwriter-dev libshp-dev libfreexl-dev libzint-dev libcurl4-openssl-dev zlib1g-dev
    libjpeg-dev libqrencode-dev libqpdf-dev libxslt1-dev qt6-image-formats-plugins
    libssl-dev zip unzip clang-format-14
    poppler-utils zbar-tools unrtf qt6-translations-l10n
)
# A machine that has them all is left alone: no apt-get, no network.
source "$here/scripts/install_packages.sh"
install_missing "${packages[@]}"
[ "$packages_only" -eq 1 ] && exit 0

jobs=$(nproc)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
