#!/usr/bin/env bash
# Exits 0 when LeakSanitizer works on this machine, 1 (saying why) when it does not.
# It stops the process to look for leaks, which it cannot do where the run is itself traced
# (ptrace) or ptrace is not allowed; every leak-checked program would then end in its
# "fatal error". A small leaking program tells. When it cannot even be built, the answer is
# yes, so that the check stays on.
set -uo pipefail
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf '#include <cstdlib>\nvoid* volatile kept;\nint main() { kept = std::malloc (64); kept = nullptr; }\n' \
    > "$probe/leak.cpp"
"${CXX:-c++}" -fsanitize=address "$probe/leak.cpp" -o "$probe/leak" 2>/dev/null || exit 0
out="$(ASAN_OPTIONS=detect_leaks=1 "$probe/leak" 2>&1)"
case "$out" in
    *"detected memory leaks"*) exit 0 ;;
esac
echo "$out" | grep -m 2 'LeakSanitizer' >&2
exit 1
