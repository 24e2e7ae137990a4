# shellcheck shell=bash
# Sourced by the scripts that build libraries for another system from
# Debian's sources into a prefix of a cache folder, keyed by what went into
# them (scripts/windows/libraries.sh, scripts/web/libraries.sh). The caller
# sets `cache` (the cache folder), `jobs`, `say` (its messages, on stderr)
# and, before the builds, `cmake_common` (the options every CMake build
# takes).
#
#   library_versions PACKAGE...  version[PACKAGE] for each, from the private
#                                deb-src list (debian_sources.sh); exits when
#                                one is missing
#   library_prefix FILE...       prefix and work from a digest of $versions
#                                and the files; when that prefix is complete
#                                already, prints it and exits
#   library_sources PACKAGE...   source_dir[PACKAGE], fetched and unpacked
#   timed NAME COMMAND...        runs a build, its output in the work folder
#   cmake_library NAME SOURCE ARGUMENTS...
#   build_sndfile                libsndfile with MPEG (once mpg123 and lame
#                                are in the prefix)
#   build_kissfft                kissfft's float library, static
#   build_in_background NAME     runs build_NAME beside the others
#   await NAME...                waits for those; exits when one failed
#   library_done                 marks the prefix complete and prints it

. "$(dirname "${BASH_SOURCE[0]}")/debian_sources.sh"
declare -A version source_dir builds

library_versions() {
    debian_sources_init "${cache:?}"
    local p
    for p in "$@"; do
        version[$p]=$(source_version "$p")
        [ -n "${version[$p]}" ] || { say "no source package $p in the machine's apt sources"; exit 1; }
    done
}

library_prefix() {
    local key
    key=$( { echo "${versions:?}"; cat "$@"; } | sha256sum | cut -c1-16)
    prefix=$cache/libs-$key
    work=$cache/build-$key
    if [ -f "$prefix/complete" ]; then
        say "reusing $prefix"
        echo "$prefix"
        exit 0
    fi
}

# The builds go straight into the prefix (the installed package files name
# it); it counts only once library_done has written "complete".
library_sources() {
    local p
    for p in "$@"; do
        source_dir[$p]=$(fetch_source "$p" "${version[$p]}")
    done
    rm -rf "$work" "$prefix"
    mkdir -p "$work" "$prefix"
    export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=""
    library_start=$SECONDS
}

timed() {
    local name=$1 start=$SECONDS
    shift
    if ! "$@" >"$work/$name.log" 2>&1; then
        tail -n 30 "$work/$name.log" >&2
        say "$name failed (log: $work/$name.log)"
        exit 1
    fi
    say "$name built in $(( SECONDS - start )) s"
}

cmake_library() {
    local name=$1 source=$2
    shift 2
    # shellcheck disable=SC2154 # cmake_common is the caller's (above)
    cmake -S "$source" -B "$work/$name" "${cmake_common[@]}" "$@" &&
        cmake --build "$work/$name" -j"${jobs:?}" && cmake --install "$work/$name"
}

# MPEG needs both lame and mpg123; the find modules libsndfile brings go into
# the prefix for whoever links it (its installed package asks for them).
build_sndfile() {
    local source=${source_dir[libsndfile]}
    mkdir -p "$prefix/lib/cmake/modules" &&
        cp "$source"/cmake/Find{Mpg123,mp3lame}.cmake "$prefix/lib/cmake/modules/" &&
        cmake_library sndfile "$source" -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=ON \
            -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
            -DINSTALL_MANPAGES=OFF "-DCMAKE_MODULE_PATH=$prefix/lib/cmake/modules" &&
        grep -q 'ENABLE_MPEG:BOOL=ON' "$work/sndfile/CMakeCache.txt"
}

# Its install folders come from GNUInstallDirs on Unix-like systems only, so
# they are named for every system.
build_kissfft() {
    cmake_library kissfft "${source_dir[kissfft]}" -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON \
        -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF -DKISSFFT_OPENMP=OFF -DCMAKE_INSTALL_LIBDIR=lib \
        -DCMAKE_INSTALL_INCLUDEDIR=include -DCMAKE_INSTALL_BINDIR=bin
}

# Side by side: a configure step runs one check at a time, so on a machine
# of few processors one library's configuration fills the time another's
# compiles leave.
build_in_background() {
    timed "$1" "build_$1" &
    builds[$1]=$!
}

await() {
    local name failed=0
    for name in "$@"; do
        wait "${builds[$name]}" || failed=1
    done
    if [ "$failed" -ne 0 ]; then
        wait # for the others, which write into the cache too
        say "a library failed to build (its log is above)"
        exit 1
    fi
}

library_done() {
    echo "$versions" >"$prefix/versions.txt"
    touch "$prefix/complete"
    rm -rf "$work"
    say "all built in $(( SECONDS - library_start )) s into $prefix"
    echo "$prefix"
}
