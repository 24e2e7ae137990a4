# shellcheck shell=bash
# shellcheck disable=SC2034 # globals: the program's environment, used by the scripts that source this
# Whether a process the test started still runs, and the environment the
# program is given. Source it; xvfb.sh and program.sh do.
. "$(dirname "${BASH_SOURCE[0]}")/rig_state.sh"

# kill -0 is not enough: it succeeds for a child that has ended but that the
# shell has not reaped yet (a zombie), and a test would then wait out its
# whole limit for a program that ended long before.
is_running() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# The environment every program under test starts with, as env's arguments
# (sets PROGRAM_ENV): llvmpipe on the calling thread only, the session bus
# below, and a cache folder of the test's own, $1 (made here). What a
# library keeps in its cache (Mesa's shader cache) then neither depends on
# nor writes into the home of whoever runs the tests: in a home the
# program's user cannot write (nobody's /nonexistent, where some program
# has made it), Mesa says so on stderr, which the tests read line by line.
# A test that runs the program as another user gives it this folder.
#
# The session bus address the program under test is given leads nowhere,
# as a machine without a desktop session has none. With no address at all
# libdbus starts a bus itself when SDL's audio starts, forking dbus-launch
# from the program's device thread, and under a sanitizer a child forked
# from a program of many threads can freeze before it runs anything. An
# address that leads nowhere fails at once, with no child.
program_env() {
    local no_session_bus=unix:path=/nonexistent/duet-e2e-session-bus
    mkdir -p "$1"
    PROGRAM_ENV=(LP_NUM_THREADS=0 DBUS_SESSION_BUS_ADDRESS="$no_session_bus" XDG_CACHE_HOME="$1")
}
