#!/usr/bin/env bash
# A press at (256, 384), the middle of the left half: volume 1 - 384/768 =
# 0.5 and speed 256/256 = 1. The left sample sounds at half its level on
# both channels, at its own pitch, and loops on past its length, each pass
# from the sample's start (its mark returns every 0.5 s).
# Tolerances: level 2 %, pitch 0.5 %, mark times 10 ms, their spacing 3 ms.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 1.8
rig_stop_recording

rig_checks <<'CHECKS'
half = 0.5 * LEFT_RMS
on = rises(LEFT_BAND, min=half / 2)
count("the press starts the left sample once", on, 1)
require()
t = on[0]

check("first pass: half the sample's level on both channels", level(start=t + 0.03, end=t + 0.47),
      expect=half, tol=0.02)
check("first pass: the sample's own pitch", freq(band(300, 600), start=t + 0.03, end=t + 0.47),
      expect=LEFT_FREQ, tol=0.005)
check("past its length: the same level", level(start=t + LEFT_SECONDS + 0.05, end=t + 3 * LEFT_SECONDS),
      expect=half, tol=0.02)
check("past its length: the same pitch", freq(band(300, 600), start=t + LEFT_SECONDS + 0.05,
      end=t + 3 * LEFT_SECONDS), expect=LEFT_FREQ, tol=0.005)

marks = rises(band(700, 1060, tw=300), min=half / 2)
count("the mark at the sample's start, every pass", marks, at_least=3)
near("the first mark, at the onset", marks[0], t, 0.01)
near("the second pass begins one length later", marks[1] - marks[0], LEFT_SECONDS, 0.003)
near("the third pass one length after that", marks[2] - marks[1], LEFT_SECONDS, 0.003)
CHECKS
rig_finish
