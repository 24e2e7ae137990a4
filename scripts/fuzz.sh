#!/usr/bin/env bash
# Fuzzes sound decoding: arbitrary bytes, as a file, to sound creation on a
# system without a device, and a few blocks of play of whatever loads.
# Builds the libFuzzer target in its own clang tree (address and undefined
# sanitizers), writes the seed files and runs for the seconds given.
# Usage: scripts/fuzz.sh [seconds (600)] [build dir (build-fuzz)]
# The corpus grows in <build dir>/fuzz/corpus and is kept between runs; an
# input that stops the fuzzer lands in <build dir>/fuzz/findings: copy it
# into tests/fuzz/regressions/ so that every build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
tree=${2:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$tree" -G Ninja -DDUET_SANITIZE=address \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$tree" --target duet_decode_fuzzer duet_fuzz_seeds

work="$tree/fuzz"
mkdir -p "$work/corpus" "$work/seeds" "$work/findings" "$work/reports"
rm -f "$work"/reports/*
"$tree/bin/duet_fuzz_seeds" "$work/seeds" >/dev/null

# The engine points stderr at /dev/null while it decodes (to silence the
# decoder's own complaints), so a report written then would be lost: the
# sanitizers write to files instead, shown below.
export ASAN_OPTIONS="log_path=$PWD/$work/reports/asan:detect_leaks=1"
export UBSAN_OPTIONS="log_path=$PWD/$work/reports/ubsan:print_stacktrace=1"
status=0
"$tree/bin/duet_decode_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/" \
    "$work/corpus" "$work/seeds" || status=$?

for report in "$work"/reports/*; do
    [ -e "$report" ] && cat "$report" >&2
done
if [ "$status" -ne 0 ]; then
    echo "fuzz: stopped on an input (status $status); see $work/findings/" >&2
    ls -l "$work/findings/" >&2
fi
exit "$status"
