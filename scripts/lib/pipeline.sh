# shellcheck shell=bash
# The stages every platform's test script is made of (scripts/test.sh for
# Linux, scripts/windows.sh, scripts/web.sh, scripts/arm64.sh), sourced by
# each of them from the repository's root: one format for the lines that
# time them, one way to install packages, build the libraries of another
# system, configure a tree and run its tests.
#
# The retry rule, the same for every platform:
#   A test that is not an end-to-end test (unit tests, benchmarks) runs
#   once; if it fails, it has failed. An end-to-end test (CTest label e2e;
#   and the engine's unit tests that play to a device in real time and
#   judge what they hear against the clock, and the benchmarks' quick run,
#   which plays the program and its peers through a real sound server,
#   named by realtime_tests below)
#   that fails is run once more, alone, once the run it was part of is over;
#   it passes only if that second run passes. Both runs are printed, and
#   the test is named, with its platform and tree, in the list of second
#   runs that scripts/test.sh prints at its end (a platform's script run on
#   its own prints its own list).
# Why: an end-to-end test judges the real program in real time, its window
# and the sound a sound server recorded, on a machine busy with other work
# (under Wine, in a browser, under an emulator, or sanitized); a block
# rendered late or a press answered late now and then says nothing of the
# program. The same test failing twice does. The list says which tests
# needed the second run, so that one that needs it often gets looked at.
#
#   pipeline_init PLATFORM     names the platform that starts every line
#                              from here on; the first script of a run keeps
#                              the list of second runs (DUET_SECOND_RUNS
#                              names its file, the scripts it starts add to it)
#   stage NAME                 "PLATFORM: NAME (N s)", N the seconds since
#                              the stage before
#   packages [DEPS_ARGUMENT]   scripts/deps.sh's packages for the platform
#   libraries CACHE VARIABLE   the platform's libraries, built from Debian's
#                              sources once (scripts/PLATFORM/libraries.sh);
#                              configure_tree passes their prefix as VARIABLE
#   host_tools TREE JOBS TARGET...
#                              builds the Linux tree's tools the platform's
#                              end-to-end tests check with; configure_tree
#                              passes their folder as DUET_HOST_TOOLS
#   configure_tree TREE CMAKE_ARGUMENT...
#                              configures TREE with those, the libraries and
#                              the tools; a tree configured with libraries
#                              of another version starts afresh
#   run_tests TREE TIMEOUT CTEST_SELECTION...
#                              the selected tests in one ctest run (the
#                              selection may carry -j), then the retry rule
#   run_tests_one_by_one [--after COMMAND] TREE TIMEOUT CTEST_SELECTION...
#                              each selected test in a ctest run of its
#                              own, COMMAND after each run, then the rule
#   second_runs_report         prints the list of second runs (when this
#                              script keeps it)
#   pipeline_end STATUS        the report, when this script ran tests, then
#                              exits with STATUS
# The run_tests functions return 1 when a test failed for good.

pipeline_init() {
    pipeline_platform=$1
    stage_start=$SECONDS
    library_arguments=()
    library_line=""
    host_arguments=()
    second_runs_kept_here=${second_runs_kept_here:-0}
    tests_were_run=0
    if [ -z "${DUET_SECOND_RUNS:-}" ]; then
        DUET_SECOND_RUNS=$(mktemp "${TMPDIR:-/tmp}/duet-second-runs.XXXXXX")
        export DUET_SECOND_RUNS
        second_runs_kept_here=1
    fi
}

stage() {
    echo "$pipeline_platform: $1 ($(( SECONDS - stage_start )) s)"
    stage_start=$SECONDS
}

packages() {
    scripts/deps.sh "$@"
    stage "packages"
}

libraries() {
    local cache=$1 variable=$2 prefix
    prefix=$("scripts/$pipeline_platform/libraries.sh" "$cache")
    echo "$pipeline_platform: libraries: $prefix"
    library_arguments=("-D$variable=$prefix")
    library_line="$variable:PATH=$prefix"
    stage "libraries"
}

host_tools() {
    local host_tree=$1 jobs=$2
    shift 2
    [ -f "$host_tree/CMakeCache.txt" ] || cmake -S . -B "$host_tree" -G Ninja >/dev/null
    cmake --build "$host_tree" -j"$jobs" --target "$@"
    host_arguments=("-DDUET_HOST_TOOLS=$(cd "$host_tree/bin" && pwd)")
    stage "the end-to-end tests' tools in $host_tree"
}

configure_tree() {
    local tree=$1
    shift
    # Found libraries are cached by the tree.
    if [ -n "$library_line" ] && [ -f "$tree/CMakeCache.txt" ] && ! grep -qxF "$library_line" "$tree/CMakeCache.txt"; then
        rm -f "$tree/CMakeCache.txt"
    fi
    cmake -S . -B "$tree" -G Ninja "$@" "${library_arguments[@]}" "${host_arguments[@]}" >/dev/null
}

# The selected tests, one a line: the number ctest gives each ("Test #12:
# name"), counted in the whole tree, which -I takes when no other selection
# is given, then its name.
selected_tests() {
    local tree=$1
    shift
    ctest --test-dir "$tree" -N "$@" | sed -n 's/^ *Test *#\([0-9]*\): *\(.*\)$/\1 \2/p'
}

# The engine's unit tests on SDL's dummy and disk devices, which run at the
# device's real-time pace (tests/audio/output/device_output_test.cpp,
# output_keeper_test.cpp, tests/audio/capture/device_capture_test.cpp):
# under an emulator on a busy machine their first blocks came late. And
# bench/run.sh --quick (bench_run_quick), whose sound server was twice gone
# part-way through a whole run on a busy machine, never when run alone.
realtime_tests='^((DeviceOutput|RealTimeOutput|OutputKeeper|DeviceCapture)[./]|bench_run_quick$)'

e2e_numbers() {
    echo " $( { selected_tests "$1" -L '^e2e$'; selected_tests "$1" -R "$realtime_tests"; } |
        cut -d' ' -f1 | tr '\n' ' ') "
}

run_tests() {
    local tree=$1 timeout=$2 e2e failed=0 number name
    shift 2
    tests_were_run=1
    e2e=$(e2e_numbers "$tree")
    # ctest leaves a list of the failed tests behind, and only when some
    # failed.
    local failures=$tree/Testing/Temporary/LastTestsFailed.log
    rm -f "$failures"
    ctest --test-dir "$tree" --output-on-failure --timeout "$timeout" "$@" && return 0
    [ -f "$failures" ] || return 1
    while IFS=: read -r number name; do
        after_failure "$tree" "$timeout" "$e2e" "$number" "$name" : || failed=1
    done <"$failures"
    return "$failed"
}

run_tests_one_by_one() {
    local after=: tree timeout e2e failed=0 number name result
    if [ "$1" = --after ]; then
        after=$2
        shift 2
    fi
    tree=$1 timeout=$2
    shift 2
    tests_were_run=1
    e2e=$(e2e_numbers "$tree")
    while read -r number name; do
        result=0
        ctest --test-dir "$tree" --output-on-failure --timeout "$timeout" -I "$number,$number" </dev/null || result=1
        "$after"
        [ "$result" -eq 0 ] || after_failure "$tree" "$timeout" "$e2e" "$number" "$name" "$after" || failed=1
    done < <(selected_tests "$tree" "$@")
    return "$failed"
}

# The retry rule (above) for one failed test.
after_failure() {
    local tree=$1 timeout=$2 e2e=$3 number=$4 name=$5 after=$6 result=0
    if [[ "$e2e" != *" $number "* ]]; then
        echo "$pipeline_platform: $name failed (not an end-to-end test: no second run)"
        return 1
    fi
    echo "$pipeline_platform: $name failed; running it once more, alone"
    ctest --test-dir "$tree" --output-on-failure --timeout "$timeout" -I "$number,$number" </dev/null || result=1
    "$after"
    if [ "$result" -ne 0 ]; then
        echo "$pipeline_platform: $name failed again"
        return 1
    fi
    echo "$pipeline_platform: $name passed on its second run"
    echo "$pipeline_platform: $name (in $tree)" >>"$DUET_SECOND_RUNS"
}

second_runs_report() {
    [ "$second_runs_kept_here" -eq 1 ] || return 0
    if [ -s "$DUET_SECOND_RUNS" ]; then
        echo "Tests that passed only on their second run:"
        sed 's/^/  /' "$DUET_SECOND_RUNS"
    else
        echo "Tests that passed only on their second run: none"
    fi
    rm -f "$DUET_SECOND_RUNS"
}

pipeline_end() {
    if [ "$tests_were_run" -eq 1 ]; then
        second_runs_report
    elif [ "$second_runs_kept_here" -eq 1 ]; then
        rm -f "$DUET_SECOND_RUNS"
    fi
    exit "$1"
}
