#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the fuzz
# targets and the AddressSanitizer and ThreadSanitizer stages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
scripts/fuzz.sh
scripts/test-sanitizers.sh
