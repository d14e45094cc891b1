#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
cd - >/dev/null && scripts/fuzz.sh
