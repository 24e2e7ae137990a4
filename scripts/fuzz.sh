#!/usr/bin/env bash
# Fuzzes sound decoding: arbitrary bytes, as a file, to sound creation on a
# system without a device, and a few blocks of play of whatever loads.
# Builds the libFuzzer target in its own clang tree (address and undefined
# sanitizers), writes the seed files and runs for the seconds given.
# Usage: scripts/fuzz.sh [seconds (600)] [build dir (build-fuzz)]
#        scripts/fuzz.sh replay <input file> [build dir (build-fuzz)]
# The corpus grows in <build dir>/fuzz/corpus and is kept between runs. An
# input that stops the fuzzer lands in <build dir>/fuzz/findings; the log
# names it, prints it (base64, so that a run whose files are gone can still
# be reproduced) and the command that replays it. Copy it into
# tests/fuzz/regressions/, with what it must give, so that every build
# replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = replay ]; then
    [ $# -ge 2 ] || { echo "usage: scripts/fuzz.sh replay <input file> [build dir]" >&2; exit 2; }
    input=$(realpath "$2")
    tree=${3:-build-fuzz}
else
    seconds=${1:-600}
    tree=${2:-build-fuzz}
fi

CC=clang CXX=clang++ cmake -S . -B "$tree" -G Ninja -DDUET_SANITIZE=address \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$tree" --target duet_decode_fuzzer duet_fuzz_seeds

work="$tree/fuzz"
mkdir -p "$work/corpus" "$work/seeds" "$work/findings" "$work/reports"
rm -f "$work"/reports/*

# The engine points stderr at /dev/null while it decodes (to silence the
# decoder's own complaints), so a report written to it then would be lost:
# libFuzzer keeps a copy of the real stderr for its own lines and the
# sanitizers' reports and leaves the target /dev/null (-close_fd_mask=2);
# a report it cannot hand over lands in a file, shown below. The same
# limits hold for a run and a replay, so that a replay stops where the run
# did.
export ASAN_OPTIONS="log_path=$PWD/$work/reports/asan:detect_leaks=1"
export UBSAN_OPTIONS="log_path=$PWD/$work/reports/ubsan:print_stacktrace=1"
limits=(-timeout=10 -rss_limit_mb=2048 -close_fd_mask=2)

show_reports() {
    for report in "$work"/reports/*; do
        [ -e "$report" ] && cat "$report" >&2
    done
    return 0
}

if [ -n "${input:-}" ]; then
    status=0
    "$tree/bin/duet_decode_fuzzer" "${limits[@]}" "$input" || status=$?
    show_reports
    echo "fuzz: replay of $input: status $status" >&2
    exit "$status"
fi

"$tree/bin/duet_fuzz_seeds" "$work/seeds" >/dev/null
started="$work/findings/.run-started"
touch "$started"
status=0
"$tree/bin/duet_decode_fuzzer" -max_total_time="$seconds" -max_len=16384 "${limits[@]}" \
    -print_final_stats=1 -artifact_prefix="$work/findings/" \
    "$work/corpus" "$work/seeds" || status=$?
show_reports

if [ "$status" -ne 0 ]; then
    echo "fuzz: stopped on an input (status $status)" >&2
    found=0
    while IFS= read -r finding; do
        found=1
        kind=$(basename "$finding")
        case "${kind%%-*}" in
            oom) kind="over the memory limit of ${limits[1]#-rss_limit_mb=} MB" ;;
            timeout) kind="over the time limit of ${limits[0]#-timeout=} s" ;;
            leak) kind="a leak" ;;
            crash) kind="a crash, a sanitizer report or a sample no speaker should get" ;;
            *) kind="${kind%%-*}" ;;
        esac
        echo "fuzz: the input ($kind): $PWD/$finding ($(stat -c %s "$finding") bytes), base64:" >&2
        base64 "$finding" >&2
        echo "fuzz: replay it with: scripts/fuzz.sh replay $PWD/$finding $tree" >&2
        echo "fuzz: (where that file is gone: base64 -d > input.bin, paste the lines above, Ctrl-D; then scripts/fuzz.sh replay input.bin)" >&2
    done < <(find "$work/findings" -maxdepth 1 -type f ! -name .run-started -newer "$started" | sort)
    [ "$found" -eq 1 ] || echo "fuzz: it saved no input; see $work/findings/" >&2
fi
exit "$status"
