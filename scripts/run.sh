#!/usr/bin/env bash
# Installs what is missing, builds the program (and what it needs: not the
# tests, which scripts/test.sh builds), and starts Duet.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -- duet
exec build/bin/duet
