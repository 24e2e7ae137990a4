#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The end-to-end tests
# start and stop their own X server (Xvfb) and sound server (PulseAudio).
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's time, for finding what a slow run spent it on.
stage_start=$SECONDS
stage() {
    echo "test.sh: $1 ($(( SECONDS - stage_start )) s)"
    stage_start=$SECONDS
}

scripts/deps.sh
stage "packages"
# Includes point only down the layers (the folders' READMEs name them).
scripts/check_layers.sh
stage "layers"
# Every path, class, call and Class::method the docs name exists
# (scripts/check_docs.allow lists what rightly lives elsewhere).
scripts/check_docs.sh
stage "docs"
# Every C and C++ file follows its .clang-format (scripts/check_format.sh --fix).
scripts/check_format.sh
stage "format"
scripts/build.sh build
stage "build of build"
ctest --test-dir build --output-on-failure --timeout 600
stage "tests of build"

# The unit tests again under AddressSanitizer with UndefinedBehaviorSanitizer,
# in a tree of their own so that the plain build stays plain. Only the
# unit-test programs are built (duet_unit_tests) and only tests labelled
# unit run: the end-to-end (e2e) and benchmark (bench) ones stay out.
cmake -S . -B build-asan -G Ninja -DDUET_SANITIZE=address >/dev/null
cmake --build build-asan -j"$(nproc)" --target duet_unit_tests
stage "build of build-asan (unit tests)"
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure --timeout 600 -L '^unit$'
stage "unit tests of build-asan"

# The sound end-to-end tests of the sound server's troubles (frozen, killed
# and restarted, absent) again on the program built with AddressSanitizer,
# where the threads that open, watch, reopen and abandon the device run for
# real; and one of a frozen display, where the kit's exit watchdog closes
# the sound system from a thread of its own. Their checks bear on presses, exits and levels over long windows,
# which a dropout of the slower build does not upset; onsets and clicks are
# the plain build's to judge. Leaks stay the unit tests' to find: a library
# the program unloads before it exits (no symbols left: Mesa's driver, it
# seems) leaves a few hundred bytes behind.
cmake --build build-asan -j"$(nproc)" --target duet duet_e2e_sound_analyse duet_e2e_sound_fixtures
stage "build of build-asan (program)"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan \
    --output-on-failure --timeout 600 -R '^e2e\.sound\.(server_.*|no_server|display_frozen\.TERM)$'
stage "sound tests of build-asan"

# The engine's threaded tests (calls on one thread while another renders the
# same system; the device callback and the clock taking turns; a program's
# own sound taken out of the mix while another thread renders it) under
# ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DDUET_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$(nproc)" --target threaded_render_test render_turn_test output_callback_test duet_soak_threaded_tests
stage "build of build-tsan"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure --timeout 600 \
    -R '^(Threaded(Render|Soak)|RenderTurn|RealTimeClock|OutputCallback)[./]'
stage "tests of build-tsan"

# A minute of fuzzing sound decoding (clang, libFuzzer); scripts/fuzz.sh
# alone runs it for longer.
scripts/fuzz.sh 60 build-fuzz
stage "fuzzing (build and run)"

# The Windows build (cross-built with MinGW-w64 from Debian's own sources)
# and its tests under Wine: unit tests, the mixing benchmark once, and the
# end-to-end tests on duet.exe. Its libraries are built once per machine
# and kept (scripts/windows.sh says where).
scripts/windows.sh test
stage "Windows build and tests"

# The browser build (WebAssembly with Debian's emscripten, its libraries
# built from Debian's sources once per machine and kept) and its tests: the
# engine's and the player's unit tests in node, the page in chromium with
# its sound recorded (scripts/web.sh says where things are).
scripts/web.sh test
stage "browser build and tests"

# The 64-bit ARM Linux build (cross-built with Debian's aarch64 compiler
# against its :arm64 packages) and its tests under qemu-aarch64: the unit
# tests, and the end-to-end tests on its duet and its .deb. Last, since
# installing the :arm64 packages may upgrade amd64 libraries to their
# version (scripts/deps.sh arm64).
scripts/arm64.sh test
stage "aarch64 build and tests under qemu-aarch64"
