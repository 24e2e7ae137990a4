#!/usr/bin/env bash
# callgrind for an aarch64 program on this x86-64 machine: Debian's
# valgrind:arm64, unpacked (it cannot be installed beside valgrind:amd64),
# its tool run directly under qemu-aarch64 (the launcher's exec of an
# aarch64 tool would need binfmt_misc). Instruction counts only: under it
# the results of fused NEON operations are not exact, so nothing checks
# values this way.
#   callgrind_arm64.sh [callgrind options] PROGRAM [ARGS]
# The package is fetched once (apt-get download) into
# ${XDG_CACHE_HOME:-~/.cache}/duet-arm64/ (DUET_ARM64_CACHE moves it).
set -euo pipefail
cache=${DUET_ARM64_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/duet-arm64}
version=$(apt-cache policy valgrind:arm64 | awk '/Candidate:/ { print $2 }')
[ -n "$version" ] && [ "$version" != "(none)" ] || { echo "callgrind_arm64.sh: no valgrind:arm64 in apt's lists (scripts/deps.sh arm64)" >&2; exit 1; }
root=$cache/valgrind-${version//:/_}
if [ ! -x "$root/usr/libexec/valgrind/callgrind-arm64-linux" ]; then
  work=$(mktemp -d)
  (cd "$work" && apt-get download "valgrind:arm64=$version" >/dev/null 2>&1) || { rm -rf "$work"; exit 1; }
  rm -rf "$root.part" && mkdir -p "$root.part" && dpkg-deb -x "$work"/valgrind_*_arm64.deb "$root.part"
  rm -rf "$work" "$root" && mv "$root.part" "$root"
fi
export VALGRIND_LIB=$root/usr/libexec/valgrind VALGRIND_LAUNCHER=$root/usr/bin/valgrind.bin
exec qemu-aarch64 "$VALGRIND_LIB/callgrind-arm64-linux" --tool=callgrind "$@"
