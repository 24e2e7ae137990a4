# shellcheck shell=bash
# The backend the end-to-end rig drives, and everything that differs
# between backends, in this one file. DUET_BACKEND names it; the test
# tree's CMake sets it (tests/e2e/CMakeLists.txt), desktop when unset:
#   backend  DUET is              run through              system   driver
#   desktop  this machine's duet  itself                   linux    desktop_* (desktop_rig.sh)
#   wine     duet.exe             scripts/windows/wine.sh  windows  desktop_*
#   qemu     the aarch64 duet     $DUET_QEMU (qemu-aarch64) linux   desktop_*
#   web      the page's duet.js   a browser                web      web_* (web_rig.sh)
# The desktop driver runs the program in the test's X server and drives
# its window with xdotool; the web driver loads the page in chromium (or
# firefox-esr, DUET_WEB_BROWSER=firefox) and drives it over the page driver.
# Each rig_* step below runs its driver's function of the same name
# (rig_press: desktop_press or web_press); the rest of the rig is one for
# every backend.
. "$(dirname "${BASH_SOURCE[0]}")/rig_state.sh"

case "$RIG_BACKEND" in
    desktop | wine | qemu | web) ;;
    *) echo "DUET_BACKEND=$RIG_BACKEND: not a backend (desktop, wine, qemu or web)" >&2; exit 2 ;;
esac

# The driver's prefix, from the table above.
rig_driver() {
    if [ "$RIG_BACKEND" = web ]; then echo web; else echo desktop; fi
}

# The system the program is built for: linux, windows or web.
duet_system() {
    case "$RIG_BACKEND" in
        wine) echo windows ;;
        web) echo web ;;
        *) echo linux ;;
    esac
}

# What the program is called in a message.
duet_what() {
    if [ "$RIG_BACKEND" = web ]; then echo "the page"; else echo "the duet program"; fi
}

# The command that runs the program's file (words split at spaces, so
# unquoted where it is used): Wine's or the emulator's, none on the desktop.
duet_runner() {
    case "$RIG_BACKEND" in
        wine) echo "$RIG_LIB/../../../scripts/windows/wine.sh" ;;
        qemu) echo "${DUET_QEMU:?the qemu backend runs the program through DUET_QEMU, the emulator}" ;;
    esac
}

# The steps a test takes, each its driver's (see desktop_rig.sh and
# web_rig.sh for what they do). rig_start_duet's arguments: the page and
# its first frame's pixel on the web ([PAGE X Y COLOUR]); none otherwise.
# The waits for the end set DUET_STATUS, which must then be 0 (sound_rig.sh).
rig_duet_built() { "$(rig_driver)_duet_built"; }
rig_start_duet() { "$(rig_driver)_start_duet" "$@"; }
rig_pixel() { "$(rig_driver)_pixel" "$@"; }
rig_text_print() { "$(rig_driver)_text_print" "$@"; }
rig_press() { "$(rig_driver)_press" "$@"; }
rig_escape() { "$(rig_driver)_escape"; }
rig_wait_exit() { "$(rig_driver)_wait_exit" "$@"; rig_expect_status_0; }
rig_stop_program() { "$(rig_driver)_stop_program"; }
rig_last_checks() { "$(rig_driver)_last_checks"; }
# The desktop driver's alone: a page has no window that closes.
rig_wait_exit_after_window() { desktop_wait_exit_after_window "$@"; rig_expect_status_0; }
