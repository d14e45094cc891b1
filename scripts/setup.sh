#!/usr/bin/env bash
# One command on a fresh Debian 12 machine: installs the Debian packages, builds
# every plug-in, installs them where Linux hosts look (~/.vst3, ~/.vst) and starts
# the Gorvane standalone program when a display is present.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/install-plugins.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$HOME/.local/bin/Gorvane"
else
    echo "No display: not starting the Gorvane standalone program ($HOME/.local/bin/Gorvane)."
fi
