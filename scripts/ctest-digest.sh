# Sourced by the test scripts: `digest <label> <log>` tells again what failed in a CTest run
# whose output is in <log>.
# CI shows only the last lines of a run, so whatever failed is told again at the very end:
# the failing stage and tests, the first lines of each sanitizer report, and last of all the
# end of each failing test's own output, where a test that dies without a report (an exit
# code, a signal, a JUCE assertion or leak line) says why.
digest() {
    local label="$1" log="$2"
    echo "==== $label: what failed"
    grep -E '^FAILED:|error:' "$log" | head -n 20
    sed -n '/The following tests FAILED/,$p' "$log" | head -n 40
    grep -n -E -A 14 'ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|runtime error:|\[  FAILED  \]|Failure$|Timeout|Killed|Segmentation|XIO:|terminate called|exit\(\) was called|with-xvfb:|Sanitizer has encountered a fatal error|Tracer caught signal|Sanitizer CHECK failed' \
        "$log" | head -n 120
    sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log" | while read -r test; do
        echo "==== $label: $test, the end of its output"
        failedTestOutput "$log" "$test" | grep -v '^[[:space:]]*$' | tail -n 12
    done
}

# The lines ctest --output-on-failure printed for one test: from its result line to the next.
failedTestOutput() {
    awk -v name="$2" '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = (index($0, ": " name " ") > 0); if (inside) print; next }
        /^[0-9]+% tests passed/ { inside = 0 }
        inside { print }' "$1"
}
