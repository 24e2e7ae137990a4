# Whether a process the test started still runs, and the session bus the
# program is given. Source it; xvfb.sh and program.sh do.
#
# kill -0 is not enough: it succeeds for a child that has ended but that the
# shell has not reaped yet (a zombie), and a test would then wait out its
# whole limit for a program that ended long before.

is_running() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# The session bus address the program under test is given: one that leads
# nowhere, as a machine without a desktop session has none. With no address
# at all libdbus starts a bus itself when SDL's audio starts, forking
# dbus-launch from the program's device thread, and under a sanitizer a
# child forked from a program of many threads can freeze before it runs
# anything. An address that leads nowhere fails at once, with no child.
NO_SESSION_BUS=unix:path=/nonexistent/duet-e2e-session-bus
