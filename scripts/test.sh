#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, platform by
# platform. The end-to-end tests start and stop their own X server (Xvfb)
# and sound server (PulseAudio). Every stage prints its time ("<platform>:
# <stage> (N s)"); an end-to-end test that fails runs once more, alone, and
# passes only if that run passes (the rule, the same on every platform, is
# at the top of scripts/lib/pipeline.sh); the tests that passed only on
# their second run are listed last.
#
# Usage: scripts/test.sh [--platform linux|windows|web|arm64]
#   with no platform, every one of them in this order (CI: .ci/run)
#   linux    the checks (layers, shell scripts, format), the plain tree and
#            its tests, the unit tests and the sound server's tests under
#            ASan+UBSan, the threaded tests under TSan, a minute of fuzzing
#   windows  scripts/windows.sh test: the Windows tree under Wine
#   web      scripts/web.sh test: the browser tree in node and chromium
#   arm64    scripts/arm64.sh test: the aarch64 tree under qemu-aarch64
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib/pipeline.sh
. scripts/lib/pipeline.sh

usage() {
    echo "usage: scripts/test.sh [--platform linux|windows|web|arm64]" >&2
    exit 2
}
platforms=(linux windows web arm64)
case "$#:${1:-}" in
0:) ;;
2:--platform) [[ " ${platforms[*]} " == *" $2 "* ]] || usage; platforms=("$2") ;;
*) usage ;;
esac

linux_stages() {
    packages
    # Includes point only down the layers (the folders' READMEs name them).
    scripts/check_layers.sh
    stage "layers"
    # Every path and name a doc names in backticks exists in the tree.
    scripts/check_docs.sh
    stage "docs"
    # Every shell script passes shellcheck's warnings.
    scripts/check_shell.sh
    stage "shell scripts"
    # Every C and C++ file follows its .clang-format (scripts/check_format.sh --fix).
    scripts/check_format.sh
    stage "format"
    scripts/build.sh build
    stage "build of build"
    run_tests build 600
    stage "tests of build"

    # The unit tests again under AddressSanitizer with UndefinedBehaviorSanitizer,
    # in a tree of their own so that the plain build stays plain. Only the
    # unit-test programs are built (duet_unit_tests) and only tests labelled
    # unit run: the end-to-end (e2e) and benchmark (bench) ones stay out.
    cmake -S . -B build-asan -G Ninja -DDUET_SANITIZE=address >/dev/null
    cmake --build build-asan -j"$(nproc)" --target duet_unit_tests
    stage "build of build-asan (unit tests)"
    UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan 600 -L '^unit$'
    stage "unit tests of build-asan"

    # The sound end-to-end tests of the sound server's troubles (frozen, killed
    # and restarted, absent) again on the program built with AddressSanitizer,
    # where the threads that open, watch, reopen and abandon the device run for
    # real; and one of a frozen display, where the kit's exit watchdog closes
    # the sound system from a thread of its own; and the exits from anywhere
    # (update(), a key handler, another thread, audioOut, Xlib on a display
    # killed), where statics destroyed before the exit sequence showed. Their
    # checks bear on presses, exits and levels over long windows, which a
    # dropout of the slower build does not upset; onsets and clicks are the
    # plain build's to judge. Leaks stay the unit tests' to find: a library
    # the program unloads before it exits (no symbols left: Mesa's driver, it
    # seems) leaves a few hundred bytes behind.
    cmake --build build-asan -j"$(nproc)" --target duet duet_e2e_sound_analyse duet_e2e_sound_fixtures \
        duet_e2e_exit_app duet_frame_check
    stage "build of build-asan (program)"
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan 600 \
        -R '^e2e\.(sound\.(server_.*|no_server|display_frozen\.TERM)|faults\.exit_anywhere\..*)$'
    stage "sound and exit tests of build-asan"

    # The engine's threaded tests (calls on one thread while another renders the
    # same system; the device callback and the clock taking turns; a program's
    # own sound taken out of the mix while another thread renders it, and
    # rendered ahead on threads of its own into the queues the mix reads; the
    # device list's one asking thread; a program's stream calls made inside its
    # listeners, on SDL's dummy driver) under ThreadSanitizer.
    cmake -S . -B build-tsan -G Ninja -DDUET_SANITIZE=thread >/dev/null
    cmake --build build-tsan -j"$(nproc)" --target threaded_render_test render_turn_test output_callback_test \
        output_stream_test app_sound_queue_test device_list_test duet_sound_engine_tests duet_soak_threaded_tests
    stage "build of build-tsan"
    TSAN_OPTIONS=halt_on_error=1 run_tests build-tsan 600 \
        -R '^(Threaded(Render|Soak)|RenderTurn|RealTimeClock|OutputCallback|OutputStream|AppSoundQueue|DeviceLister|StreamCalls|Calls/StreamCallInsideAudioOut)[./]'
    stage "tests of build-tsan"

    # A minute of fuzzing sound decoding (clang, libFuzzer); scripts/fuzz.sh
    # alone runs it for longer.
    scripts/fuzz.sh 60 build-fuzz
    stage "fuzzing (build and run)"
}

# The other platforms, each a script of its own that uses the same stages
# (scripts/lib/pipeline.sh):
#   windows  the Windows build (cross-built with MinGW-w64 from Debian's own
#            sources) and its tests under Wine: unit tests, the mixing
#            benchmark once, and the end-to-end tests on duet.exe. Its
#            libraries are built once per machine and kept (scripts/windows.sh
#            says where).
#   web      the browser build (WebAssembly with Debian's emscripten, its
#            libraries built from Debian's sources once per machine and kept)
#            and its tests: the engine's and the player's unit tests in node,
#            the page in chromium with its sound recorded (scripts/web.sh says
#            where things are).
#   arm64    the 64-bit ARM Linux build (cross-built with Debian's aarch64
#            compiler against its :arm64 packages) and its tests under
#            qemu-aarch64: the unit tests, and the end-to-end tests on its duet
#            and its .deb. Last, since installing the :arm64 packages may
#            upgrade amd64 libraries to their version (scripts/deps.sh arm64).
pipeline_init test.sh
trap second_runs_report EXIT
run_start=$SECONDS
for platform in "${platforms[@]}"; do
    platform_start=$SECONDS
    pipeline_init "$platform"
    if [ "$platform" = linux ]; then
        linux_stages
    else
        "scripts/$platform.sh" test
    fi
    echo "$platform: in all ($(( SECONDS - platform_start )) s)"
done
echo "test.sh: ${platforms[*]} ($(( SECONDS - run_start )) s)"
