#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then configures and builds.
# Usage: scripts/setup.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6core5compat6-dev qt6-charts-dev libgl-dev
    libgtest-dev libgmock-dev googletest
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
    libquazip1-qt6-dev libxlsxwriter-dev libzint-dev libcurl4-openssl-dev zlib1g-dev libjpeg-dev
    libssl-dev zip unzip
)
source "$here/scripts/install_packages.sh"
install_missing "${packages[@]}"

jobs=$(nproc)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
