#!/usr/bin/env bash
# The browser build: Duet as WebAssembly with Debian's emscripten, in a page
# of its own, and its tests: the unit tests in node, the page in Debian's
# chromium and firefox-esr with its sound recorded.
#
# Usage: scripts/web.sh [build | test]
#   build (the default): installs what is missing (scripts/deps.sh web),
#         builds the libraries from Debian's source packages with emcc
#         (once; a second run reuses them), then the browser tree.
#   test: the same, then runs the tree's tests: the engine's, the player's
#         and the kit's unit tests in node through ctest, then the page's
#         end-to-end tests, each in chromium (headless, driven over
#         DevTools) and in firefox-esr (headed on the test's Xvfb, over
#         WebDriver BiDi), both driven by puppeteer-core from npm (no
#         browser is downloaded), with a PulseAudio null sink, checked with
#         the Linux tree's tools (built here when missing).
#
# Where things are (DUET_* variables change them):
#   build-web/bin/             index.html, duet.js, duet.wasm and duet.data
#                              (the samples): the folder to serve
#                              (DUET_WEB_TREE)
#   ~/.cache/duet-web/         (DUET_WEB_CACHE) the Debian sources, a private
#                              apt list, and the libraries in libs-<key>/
#                              (mpg123, lame, libsndfile, GoogleTest),
#                              keyed by their versions and emscripten's
#   build/                     the Linux tree the end-to-end tools come from
#                              (DUET_HOST_TREE)
# DUET_WEB_JOBS limits the parallel compiles (default: all processors).
# emscripten's own system libraries are Debian's prebuilt ones.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-build}
case "$mode" in build | test) ;; *) echo "usage: scripts/web.sh [build | test]" >&2; exit 2 ;; esac

tree=${DUET_WEB_TREE:-build-web}
host_tree=${DUET_HOST_TREE:-build}
cache=${DUET_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/duet-web}
jobs=${DUET_WEB_JOBS:-$(nproc)}
export DUET_WEB_JOBS=$jobs
# Debian's emcc runs its JavaScript tools in the machine's node, which finds
# their modules (acorn) in /usr/share/nodejs only when it is Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# shellcheck source=lib/pipeline.sh
. scripts/lib/pipeline.sh
pipeline_init web

packages web
libraries "$cache" DUET_WEB_PREFIX
if [ "$mode" = test ]; then
    # The page's tests check it with the Linux tree's tools.
    host_tools "$host_tree" "$jobs" duet_frame_check duet_e2e_sound_fixtures duet_e2e_sound_analyse
fi
configure_tree "$tree" -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build "$tree" -j"$jobs"
stage "build of $tree"
[ "$mode" = test ] || pipeline_end 0

# The page's driver: puppeteer-core alone, from npm (its lock file pins it;
# it downloads no browser), installed in the tree once per lock file.
driver=$tree/page-driver
if ! cmp -s tests/e2e/web/driver/package-lock.json "$driver/package-lock.json" || [ ! -d "$driver/node_modules" ]; then
    rm -rf "$driver" && mkdir -p "$driver"
    cp tests/e2e/web/driver/package.json tests/e2e/web/driver/package-lock.json "$driver/"
    (cd "$driver" && npm ci --no-audit --no-fund --loglevel=error)
    stage "the page's driver (npm)"
fi

status=0
run_tests "$tree" 300 -j"$jobs" -L '^unit$' || status=$?
stage "unit tests in node"
# The page's tests one at a time. (A test that fails is run once more, by
# the rule at the top of scripts/lib/pipeline.sh: on two busy cores the
# browser's audio now and then comes late and a block is dropped, the
# browser's or the null sink's, which a recording shows as a loop pass or a
# voice a few milliseconds short; that says nothing of the program. The
# voices render in the page's audio worklet, apart from the page's thread
# and its WebGL in software, which made most such drops while they rendered
# on it.)
run_tests_one_by_one "$tree" 300 -L '^e2e$' || status=$?
stage "page tests in chromium and firefox"
pipeline_end "$status"
