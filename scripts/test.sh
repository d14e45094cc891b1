#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the fuzz
# targets and the AddressSanitizer and ThreadSanitizer stages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# CI keeps only the end of a run: a failing suite is told again at its end.
source scripts/ctest-digest.sh
log="$(mktemp)"
if ! (cd "${BUILD_DIR:-build}" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900) 2>&1 | tee "$log"; then
    digest tests "$log" || true
    exit 1
fi
rm -f "$log"
scripts/fuzz.sh
scripts/test-sanitizers.sh
