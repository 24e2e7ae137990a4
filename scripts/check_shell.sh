#!/usr/bin/env bash
# Checks the shell scripts with shellcheck at warning level (its errors and
# warnings; its notes on style are not asked for): every script under
# scripts/ (the *.sh files, those sourced from scripts/lib/ among them) and
# CI's .ci/run. A sourced file is followed from the script that sources it
# (-x), so that a variable set in one and read in the other counts as set.
# Names each script it checks, then prints what shellcheck found; fails if
# it found anything.
# The end-to-end tests' scripts (tests/) join the list once they are clean.
# Usage: scripts/check_shell.sh (from anywhere)
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t scripts < <(find scripts -name '*.sh' | sort; echo .ci/run)
printf 'check_shell.sh: %s\n' "${scripts[@]}"
shellcheck --severity=warning --external-sources --source-path=SCRIPTDIR "${scripts[@]}"
echo "check_shell.sh: ${#scripts[@]} scripts, no warnings"
