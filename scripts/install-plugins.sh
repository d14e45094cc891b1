#!/usr/bin/env bash
# Copies the built plug-ins to the user's plug-in folders (~/.vst3, ~/.vst).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
mkdir -p "$HOME/.vst3" "$HOME/.vst" "$HOME/.local/bin"
for bundle in "$BUILD_DIR"/products/*_artefacts/*/VST3/*.vst3; do
    rm -rf "$HOME/.vst3/$(basename "$bundle")"
    cp -r "$bundle" "$HOME/.vst3/"
done
for so in "$BUILD_DIR"/products/*_artefacts/*/VST/*.so; do
    cp "$so" "$HOME/.vst/"
done
for app in "$BUILD_DIR"/products/*_artefacts/*/Standalone/*; do
    cp "$app" "$HOME/.local/bin/"
done
echo "Installed into $HOME/.vst3, $HOME/.vst and $HOME/.local/bin"
