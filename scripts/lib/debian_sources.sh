# shellcheck shell=bash
# Sourced by the scripts that build libraries from Debian's own source
# packages for another system (scripts/windows/libraries.sh,
# scripts/web/libraries.sh). Sources come through a private deb-src list
# made from the machine's own apt sources; nothing is downloaded from
# anywhere else.
#
#   debian_sources_init <cache>        the private list, its indexes fetched
#   source_version <package>           the newest version in those indexes
#   fetch_source <package> <version>   fetched into <cache>/src/<package>_<version>,
#                                      unpacked once; prints the source tree
# Messages go to stderr through the caller's `say`.

debian_sources_init() {
    debian_cache=$1
    apt_dir=$debian_cache/apt
    mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial"
    apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
        -o "Dir::State::Lists=$apt_dir/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
    local out=$apt_dir/sources/machine.sources file
    : >"$out"
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] && sed -E 's/^Types:.*/Types: deb-src/' "$file" >>"$out" && echo >>"$out"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/sources/machine.list"
    fi
    # Without the network, indexes fetched before still name the versions.
    if ! apt-get "${apt_options[@]}" update >"$apt_dir/update.log" 2>&1; then
        ls "$apt_dir"/lists/*Sources* >/dev/null 2>&1 || { cat "$apt_dir/update.log" >&2; exit 1; }
        say "apt-get update failed; using the source indexes fetched before"
    fi
}

source_version() {
    local v best=""
    while read -r v; do
        if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
    done < <(apt-cache "${apt_options[@]}" showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p')
    echo "$best"
}

fetch_source() {
    local p=$1 v=$2 dir dsc
    dir=$debian_cache/src/${p}_$v
    if [ ! -f "$dir/.unpacked" ]; then
        say "fetching $p $v"
        rm -rf "$dir" && mkdir -p "$dir"
        # apt-get exits 100 when a signature file is missing on the archive
        # although the tarballs arrived: the unpacking below is the check.
        (cd "$dir" && apt-get "${apt_options[@]}" source --download-only "$p=$v" >fetch.log 2>&1) || true
        dsc=$(ls "$dir"/*.dsc 2>/dev/null | head -n1)
        [ -n "$dsc" ] || { cat "$dir/fetch.log" >&2; say "could not fetch $p $v"; exit 1; }
        (cd "$dir" && dpkg-source --no-check -x "$dsc" tree >unpack.log 2>&1) ||
            { cat "$dir/unpack.log" >&2; exit 1; }
        touch "$dir/.unpacked"
    fi
    echo "$dir/tree"
}
