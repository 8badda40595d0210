#!/usr/bin/env bash
# Sets up, builds and starts the program on its embedded database.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/setup.sh" "$build"
exec "$build/bin/korvel" "$@"
