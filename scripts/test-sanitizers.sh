#!/usr/bin/env bash
# Builds the tree twice more, under AddressSanitizer (build-asan) and under ThreadSanitizer
# (build-tsan), each with only what the tests labelled `asan` / `tsan` need (target
# qn_sanitizer_tests: those test programs and the plug-ins they load; no benchmarks), and
# runs those tests there. Prints the wall time of every stage; fails when either run fails.
#   JOBS        build and test parallelism (default: the number of cores)
#   TEST_JOBS   test parallelism (default: half of JOBS; a sanitized test takes a lot of memory)
#   QN_STRESS_ROUNDS  rounds per product of the host-sequence stress test (default: the build's)
set -uo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=time_macros
jobs="${JOBS:-$(nproc)}"
testJobs="${TEST_JOBS:-$(( (jobs + 1) / 2 ))}"

stage() {
    local name="$1"
    shift
    local start=$SECONDS
    "$@"
    local status=$?
    echo "== stage '$name': $((SECONDS - start)) s (exit $status)"
    return $status
}

source scripts/ctest-digest.sh

failed=()
for sanitizer in address thread; do
    [ "$sanitizer" = address ] && label=asan || label=tsan
    dir="build-$label"
    log="$(mktemp)"
    if [ "$label" = asan ] && ! scripts/leak-check-works.sh; then
        echo "== LeakSanitizer does not work on this machine: the asan stage runs without the leak check"
        export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
    fi
    if stage "configure $label" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DQN_SANITIZER="$sanitizer" -DQN_BUILD_BENCH=OFF -DQN_BUILD_TESTS=ON 2>&1 | tee "$log" \
       && stage "build $label" cmake --build "$dir" --parallel "$jobs" --target qn_sanitizer_tests 2>&1 | tee -a "$log" \
       && stage "test $label" ctest --test-dir "$dir" -L "^$label\$" --output-on-failure \
                --parallel "$testJobs" --timeout 1800 2>&1 | tee -a "$log"; then
        rm -f "$log"
    else
        failed+=("$label")
        mv "$log" "$dir/failed-run.log"
    fi
    # JUCE's desktop asks gsettings for the theme through a fork; a sanitized child can find
    # the sanitizer's allocator lock taken by another thread at the fork and spin on it for
    # ever (the parent waits 200 ms and goes on, so no test notices). Such children of this
    # tree's programs are ended here.
    pkill -KILL -f "^$PWD/$dir/" 2>/dev/null || true
done

if [ ${#failed[@]} -gt 0 ]; then
    for label in "${failed[@]}"; do
        digest "$label" "build-$label/failed-run.log"
    done
    echo "Sanitizer runs failed: ${failed[*]}"
    exit 1
fi
