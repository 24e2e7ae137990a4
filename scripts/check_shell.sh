#!/usr/bin/env bash
# Checks the shell scripts with shellcheck at warning level (its errors and
# warnings; its notes on style are not asked for): every script under
# scripts/ and tests/ (the *.sh files, those sourced from scripts/lib/ and
# tests/e2e/lib/ among them) and CI's .ci/run. A sourced file is followed from the script that sources it
# (-x), so that a variable set in one and read in the other counts as set.
# Names each script it checks, then prints what shellcheck found; fails if
# it found anything.
# A library's globals that only the scripts sourcing it read are named in a
# directive at its top, with the reason.
# Usage: scripts/check_shell.sh (from anywhere)
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t scripts < <(find scripts tests -name '*.sh' | sort; echo .ci/run)
printf 'check_shell.sh: %s\n' "${scripts[@]}"
shellcheck --severity=warning --external-sources --source-path=SCRIPTDIR "${scripts[@]}"
echo "check_shell.sh: ${#scripts[@]} scripts, no warnings"
