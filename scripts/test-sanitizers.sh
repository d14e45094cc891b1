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

failed=()
for sanitizer in address thread; do
    [ "$sanitizer" = address ] && label=asan || label=tsan
    dir="build-$label"
    if stage "configure $label" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DQN_SANITIZER="$sanitizer" -DQN_BUILD_BENCH=OFF -DQN_BUILD_TESTS=ON \
       && stage "build $label" cmake --build "$dir" --parallel "$jobs" --target qn_sanitizer_tests \
       && stage "test $label" ctest --test-dir "$dir" -L "^$label\$" --output-on-failure \
                --parallel "$testJobs" --timeout 1800; then
        :
    else
        failed+=("$label")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Sanitizer runs failed: ${failed[*]}"
    exit 1
fi
