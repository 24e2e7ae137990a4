#!/usr/bin/env bash
# Configures and builds one tree: every target, or those named after `--`.
# Usage: scripts/build.sh [build-dir] [cmake args...] [-- targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
configure=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = -- ]; then
        shift
        targets=("$@")
        break
    fi
    configure+=("$1")
    shift
done
cmake -S . -B "$dir" -G Ninja "${configure[@]}"
cmake --build "$dir" ${targets[@]+--target "${targets[@]}"}
