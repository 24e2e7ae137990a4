#!/usr/bin/env bash
# Checks that our C and C++ files follow the style of their .clang-format
# (the top one for the engine's side, the kit's folders' own for the kit's
# side), with Debian 12's clang-format (14).
# Usage: scripts/check_format.sh [--fix] [BASE]
#   without BASE: every tracked file (what CI checks);
#   with BASE (a branch or commit, e.g. main): only the files changed since
#   the commit where this branch left BASE, committed or not, new ones too;
#   --fix: formats those files in place instead of checking them.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = --fix ]; then fix=1; shift; fi
base=${1:-}

command -v clang-format >/dev/null || { echo "check_format: clang-format is missing (scripts/deps.sh installs it)" >&2; exit 1; }

pattern='\.(c|cpp|h)$'
if [ -n "$base" ]; then
    since=$(git merge-base "$base" HEAD)
    files=$( (git diff --name-only --diff-filter=ACMR "$since"; git ls-files --others --exclude-standard) |
             grep -E "$pattern" | sort -u || true)
else
    # New files not yet added count too, so a check before a commit
    # sees what the commit will hold.
    files=$( (git ls-files; git ls-files --others --exclude-standard) | grep -E "$pattern" | sort -u || true)
fi
[ -n "$files" ] || { echo "check_format: no C or C++ file to check"; exit 0; }

if (( fix )); then
    echo "$files" | xargs clang-format -i
    echo "check_format: formatted $(echo "$files" | wc -l) files"
    exit 0
fi
# One file at a time, so that the names of all the files that differ are
# listed (clang-format stops at the first with -Werror), each with its
# first differences.
failed=()
while IFS= read -r file; do
    if ! clang-format --dry-run -Werror --ferror-limit=3 "$file" 2>/tmp/check_format.$$; then
        failed+=("$file")
        head -n 6 /tmp/check_format.$$
    fi
done <<<"$files"
rm -f /tmp/check_format.$$
if [ ${#failed[@]} -gt 0 ]; then
    echo "check_format: ${#failed[@]} files differ from .clang-format: ${failed[*]}"
    echo "check_format: scripts/check_format.sh --fix ${base} formats them"
    exit 1
fi
echo "check_format: $(echo "$files" | wc -l) files follow .clang-format"
