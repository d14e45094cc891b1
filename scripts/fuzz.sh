#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer (AddressSanitizer, and
# UndefinedBehaviorSanitizer on our own code) in their own build folder, then runs every
# target at once for a bounded time from its seed corpus. Any crash, time-out (an input
# that takes over 10 s) or memory blow-up fails the script; the input is left in
# tests/fuzz/regressions/<target>/, where the unit tests replay it once it is committed.
#
#   FUZZ_SECONDS    run time of each target (default 60; the targets run side by side)
#   FUZZ_BUILD_DIR  build folder (default build-fuzz)
#   FUZZ_JOBS       parallel compile jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=time_macros
build="${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

# Line tables are enough for the sanitizers' reports and keep the build lean.
cmake -S . -B "$build" -G Ninja -DQN_FUZZ=ON -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS=-gline-tables-only -DCMAKE_CXX_FLAGS=-gline-tables-only >/dev/null
cmake --build "$build" --parallel "${FUZZ_JOBS:-$(nproc)}"

leaks=1
if ! scripts/leak-check-works.sh; then
    echo "LeakSanitizer does not work on this machine: the targets run without the leak check"
    leaks=0
fi

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
declare -A pids dicts
for exe in "$build"/tests/fuzz/fuzz_*; do
    name="${exe##*/fuzz_}"
    case "$name" in
        update_*) dict=tests/fuzz/json.dict ;;
        legacy_*) dict="" ;;
        *) dict=tests/fuzz/xml.dict ;;
    esac
    mkdir -p "tests/fuzz/regressions/$name" "$logs/$name" "$logs/tmp-$name"
    # New inputs go to a scratch folder (first); the seed corpus in the repo is only read.
    TMPDIR="$logs/tmp-$name" ASAN_OPTIONS="detect_leaks=$leaks" \
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 -detect_leaks="$leaks" \
        -print_final_stats=1 ${dict:+-dict="$dict"} \
        -artifact_prefix="tests/fuzz/regressions/$name/" \
        "$logs/$name" "tests/fuzz/corpus/$name" >"$logs/$name.log" 2>&1 &
    pids[$name]=$!
done

failed=0
printf '%-16s %12s %8s\n' target inputs crashes
for name in $(printf '%s\n' "${!pids[@]}" | sort); do
    status=0
    wait "${pids[$name]}" || status=$?
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -1)"
    crashes=0
    if [ "$status" -ne 0 ]; then
        crashes=1
        failed=1
    fi
    printf '%-16s %12s %8s\n' "$name" "${runs:-?}" "$crashes"
    if [ "$status" -ne 0 ]; then
        echo "---- $name (exit $status): last lines of its log"
        tail -n 60 "$logs/$name.log"
        echo "---- input kept in tests/fuzz/regressions/$name/"
    fi
done
exit "$failed"
