#!/usr/bin/env bash
# Runs one program under a private X server, which ends with it: for tests
# that draw in a real GL context without the application.
. "$(dirname "$0")/../lib/xvfb.sh"
trap xvfb_stop EXIT
xvfb_start
"$@"
