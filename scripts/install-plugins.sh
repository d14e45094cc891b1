#!/usr/bin/env bash
# Installs the built plug-ins where Linux hosts look for them (~/.vst3, ~/.vst) and
# the standalone programs into ~/.local/bin, stripped: what a user runs carries no
# debug information, which stays in the build tree's binaries (build/products/...)
# for debuggers and crash reports.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
STRIP="${STRIP:-strip}"
mkdir -p "$HOME/.vst3" "$HOME/.vst" "$HOME/.local/bin"

# Writes a stripped copy of a binary: modules keep the dynamic symbols their hosts
# look up, programs keep nothing they do not run.
install_stripped() { # <binary> <destination> <strip option>
    local tmp="$2.tmp.$$"
    "$STRIP" "$3" -o "$tmp" "$1"
    chmod 755 "$tmp"
    mv -f "$tmp" "$2"
}

for bundle in "$BUILD_DIR"/products/*_artefacts/*/VST3/*.vst3; do
    target="$HOME/.vst3/$(basename "$bundle")"
    rm -rf "$target"
    cp -r "$bundle" "$target"
    for so in "$target"/Contents/*-linux/*.so; do
        install_stripped "$so" "$so" --strip-unneeded
    done
done
for so in "$BUILD_DIR"/products/*_artefacts/*/VST/*.so; do
    install_stripped "$so" "$HOME/.vst/$(basename "$so")" --strip-unneeded
done
for app in "$BUILD_DIR"/products/*_artefacts/*/Standalone/*; do
    install_stripped "$app" "$HOME/.local/bin/$(basename "$app")" --strip-all
done
echo "Installed into $HOME/.vst3, $HOME/.vst and $HOME/.local/bin"
