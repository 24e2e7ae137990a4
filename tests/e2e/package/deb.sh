#!/usr/bin/env bash
# The .deb made from this build, unpacked into a scratch root (dpkg -x):
# `duet` on the PATH is a link to the program, which finds its samples
# beside its real file; it draws its first frame and ends on Escape with
# status 0, having printed nothing (a sample it could not load prints a
# line). Every library it links or loads by name belongs to a package the
# .deb depends on, each named once; its copyright, changelog and manual
# page are there; and its desktop entry starts what the package installs.
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/app.sh"
. "$here/packaged_program.sh"
: "${CPACK:?}" "${DUET_BUILD_DIR:?}"

e2e_begin
deb=$(make_package DEB)
root=$E2E_TMP/root
dpkg -x "$deb" "$root"

# The libraries: what the program links, and what is loaded by name at
# run time (the engine's SDL2, GLFW's libGL).
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depended_on=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# The Debian architecture the program is built for, from its ELF header.
duet_package_architecture() {
    case "$(readelf -h "$root/usr/lib/duet/duet" | sed -n 's/^ *Machine: *//p')" in
    *X86-64*) echo amd64 ;;
    *AArch64*) echo arm64 ;;
    *) echo unknown ;;
    esac
}
read -r -a needed <<<"$(readelf -d "$root/usr/lib/duet/duet" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
# The package's architecture, and the folder of its libraries (Debian's
# multiarch: an arm64 library beside the amd64 one has a folder of its own).
architecture=$(dpkg-deb -f "$deb" Architecture)
case "$architecture" in
amd64) triplet=x86_64-linux-gnu ;;
arm64) triplet=aarch64-linux-gnu ;;
*) fail "a package for $architecture" ;;
esac
[ "$architecture" = "$(duet_package_architecture)" ] ||
    fail "the package is labelled $architecture, its program is for $(duet_package_architecture)"
echo "Architecture: $architecture"
# The file the loader would take for a name (from the program's
# architecture's folders), and the package that holds it: /lib and /usr/lib
# are one folder here, and dpkg knows each file under the one its package
# ships it in.
owner_of() {
    local path folder
    path=""
    for folder in /lib/$triplet /usr/lib/$triplet; do
        [ -e "$folder/$1" ] && { path=$folder/$1; break; }
    done
    [ -n "$path" ] || return 1
    { dpkg -S "$path" || dpkg -S "/usr$path" || dpkg -S "${path#/usr}"; } 2>/dev/null | head -n1 | cut -d: -f1
}
for library in "${needed[@]}" libSDL2-2.0.so.0 libGL.so.1; do
    owner=$(owner_of "$library") || true
    [ -n "$owner" ] || fail "no installed package holds $library"
    grep -qxF "$owner" <<<"$depended_on" || fail "$library comes from $owner, which the .deb does not depend on"
done
echo "every library's package is a dependency (${#needed[@]} linked, 2 loaded by name)"
named_twice=$(sort <<<"$depended_on" | uniq -d | tr '\n' ' ')
[ -z "$named_twice" ] || fail "Depends names $named_twice more than once"
grep -qF 'libsndfile1 (>= 1.1.0)' <<<"$depends" || fail "Depends asks for a libsndfile1 older than 1.1.0, which reads no MP3"

# What Debian asks of a package: its copyright, its changelog (this
# version's entry first) and a manual page for the command.
doc=$root/usr/share/doc/duet
version=$(dpkg-deb -f "$deb" Version)
grep -q '^Copyright: ' "$doc/copyright" || fail "no copyright file in $doc"
[ "$(zcat "$doc/changelog.gz" | head -n1)" = "duet ($version) unstable; urgency=medium" ] ||
    fail "the changelog does not begin with version $version"
zcat "$root/usr/share/man/man1/duet.1.gz" | grep -q "^\.TH DUET 1 .*\"Duet $version\"" || fail "no manual page for duet $version"
echo "copyright, changelog and manual page of $version are there"

entry=$root/usr/share/applications/duet.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$root/usr/bin/$exec_line" ] || fail "the desktop entry runs '$exec_line', which the package does not put in /usr/bin"

PATH=$root/usr/bin:$PATH
program=$(command -v duet)
[ "$program" = "$root/usr/bin/duet" ] || fail "duet on the PATH is $program"
expect_frame_then_escape "$program"
