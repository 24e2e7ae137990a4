# Whether a process the test started still runs. Source it; xvfb.sh and
# program.sh do.
#
# kill -0 is not enough: it succeeds for a child that has ended but that the
# shell has not reaped yet (a zombie), and a test would then wait out its
# whole limit for a program that ended long before.

is_running() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}
