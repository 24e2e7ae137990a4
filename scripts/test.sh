#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The end-to-end tests
# start and stop their own X server (Xvfb) and sound server (PulseAudio).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
ctest --test-dir build --output-on-failure --timeout 600
