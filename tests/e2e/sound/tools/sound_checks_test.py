#!/usr/bin/env python3
"""The table evaluator of sound_checks.py, over a stand-in for the measuring
tool that answers from a dictionary of the calls it expects."""

import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_checks  # noqa: E402


class FakeAnalyser:
    """Answers a call (its arguments joined by spaces) with (status, output);
    a check's expectation is judged here as the tool judges it."""

    def __init__(self, figures):
        self.figures, self.calls = figures, []

    def run(self, file, arguments):
        self.calls.append((file, " ".join(arguments)))
        kind, rest = arguments[0], arguments[1:]
        if kind in ("rises", "falls", "info"):
            return 0, self.figures[" ".join(arguments)]
        checks = [i for i, a in enumerate(arguments) if a in ("--at-most", "--at-least", "--expect")]
        key = " ".join(arguments[:checks[0]] if checks else arguments)
        value = self.figures[key] if key in self.figures else self.figures[kind]
        ok = True
        if "--at-most" in rest:
            ok = value <= float(rest[rest.index("--at-most") + 1])
        if "--expect" in rest:
            expect = float(rest[rest.index("--expect") + 1])
            ok = abs(value - expect) <= float(rest[rest.index("--tol") + 1]) * abs(expect)
        return (0 if ok else 1), f"{kind} ch0 [0, 1] s = {value}"


def run(table, figures, names=None, emulator=""):
    analyser = FakeAnalyser(figures)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        ok = sound_checks.Table(analyser, names or {}, emulator).run(table)
    return ok, out.getvalue(), analyser.calls


class Expressions(unittest.TestCase):
    def test_arithmetic_over_fixture_figures_and_earlier_lines(self):
        ok, out, _ = run("v = 0.5 * RMS\nnear('half', v * 2, sqrt(RMS * RMS), 1e-9)", {}, {"RMS": 0.3})
        self.assertTrue(ok)
        self.assertIn("- half: 0.3, expected 0.3 ± 1e-09: ok", out)

    def test_forms_outside_the_whitelist_are_refused(self):
        for line in ("x = __import__('os')", "x = (1).real", "x = [i for i in [1]]", "x = lambda: 1",
                     "open('f')", "x = y", "import os", "x = {'a': 1}"):
            with self.subTest(line=line), self.assertRaises(sound_checks.TableError):
                run(line, {})

    def test_short_circuit_spares_a_missing_element(self):
        ok, _, _ = run("on = rises(min=0.1)\nholds('none, or early', len(on) == 0 or on[0] < 1)",
                       {"rises --ch 0 --min 0.1": ""})
        self.assertTrue(ok)

    def test_a_missing_element_fails_the_verdicts_that_need_it(self):
        ok, out, _ = run("on = rises(min=0.1)\nt = on[1]\nnear('second onset', t, 1, 0.1)",
                         {"rises --ch 0 --min 0.1": "0.5"})
        self.assertFalse(ok)
        self.assertIn("not judged: on has 1 entries (0.5000), so no on[1]", out)
        self.assertIn("FAIL: second onset", out)


class Verdicts(unittest.TestCase):
    def test_check_passes_the_window_band_and_expectation_to_the_tool(self):
        ok, out, calls = run("check('level', level(band(300, 1000), start=1 + 0.5, end=2), expect=0.2, tol=0.02)",
                             {"level": 0.201})
        self.assertTrue(ok)
        self.assertEqual(calls, [(None, "level --ch all --band 300.0 1000.0 --from 1.5 --to 2.0 "
                                        "--expect 0.2 --tol 0.02")])
        self.assertIn("    level ch0 [0, 1] s = 0.201", out)

    def test_check_failing_names_what_failed(self):
        ok, out, _ = run("check('quiet', peak(start=1), at_most=0.001)", {"peak": 0.5})
        self.assertFalse(ok)
        self.assertIn("FAIL: quiet", out)

    def test_a_measure_in_arithmetic_is_channel_0s_figure(self):
        ok, _, calls = run("own = maxstep(start=0.1)\ncheck('click', maxstep(start=1), at_most=1.05 * own)",
                           {"maxstep --ch 0 --from 0.1": 0.02, "maxstep": 0.021})
        self.assertTrue(ok)
        self.assertIn("--at-most 0.021", calls[-1][1])

    def test_in_real_time_is_not_judged_under_an_emulator(self):
        ok, out, calls = run("check('click', maxstep(), at_most=0, in_real_time=True)", {"maxstep": 1},
                             emulator="aarch64")
        self.assertTrue(ok)
        self.assertEqual(calls, [])
        self.assertIn("not checked, the program runs emulated (aarch64)", out)

    def test_count_and_require(self):
        ok, out, calls = run("on = rises(min=1)\ncount('two', on, 2)\nrequire()\nnear('never', 1, 1, 0)",
                             {"rises --ch 0 --min 1.0": "0.1\n0.2\n0.3"})
        self.assertFalse(ok)
        self.assertIn("- two: 3 found (0.1000 0.2000 0.3000), expected 2: FAIL", out)
        self.assertNotIn("never", out)

    def test_spacing_judges_each_neighbouring_pair(self):
        ok, out, _ = run("spacing('pass', [0.1, 0.6, 1.2], 0.5, 0.003)", {})
        self.assertFalse(ok)
        self.assertIn("- pass (2 after 1): 0.5, expected 0.5 ± 0.003: ok", out)
        self.assertIn("- pass (3 after 2): 0.6, expected 0.5 ± 0.003: FAIL", out)


class Voices(unittest.TestCase):
    figures = {"level": 0.1}

    def voices(self, onsets, ends, each=0.1, most=2):
        return run(f"voices('overlap', {onsets}, {ends}, band(1, 2), each={each}, tol=0.02, margin=0.02,"
                   f" shortest=0.06, most={most})", self.figures)

    def test_stretches_between_steps_expect_sqrt_n_voices(self):
        ok, out, calls = self.voices([1.0, 1.25], [1.6, 1.85])
        # 1 voice, 2, then 1: the middle one is judged at sqrt 2 times one.
        self.assertEqual([c[1].split("--from ")[1] for c in calls],
                         ["1.02 --to 1.23 --expect 0.1 --tol 0.02",
                          "1.27 --to 1.58 --expect 0.14142135623730953 --tol 0.02",
                          "1.62 --to 1.83 --expect 0.1 --tol 0.02"])
        self.assertFalse(ok)  # the stand-in's level is one voice's throughout
        self.assertIn("- at most 2 voice(s) sounded together, expected 2: ok", out)

    def test_a_stretch_too_short_to_measure_fails(self):
        ok, out, _ = self.voices([1.0, 1.03], [1.6, 1.63])
        self.assertFalse(ok)
        self.assertIn("1 voice(s) sounded together for 0.0300 s, less than 0.06 s", out)

    def test_fewer_voices_together_than_expected_fails(self):
        ok, out, _ = self.voices([1.0, 2.0], [1.6, 2.6])
        self.assertFalse(ok)
        self.assertIn("- at most 1 voice(s) sounded together, expected 2: FAIL", out)


class Logs(unittest.TestCase):
    def test_frames_held_and_threads_from_a_programs_log(self):
        import tempfile
        with tempfile.NamedTemporaryFile("w", suffix=".out", delete=False) as log:
            log.write("frame 0.9 threads 8 devices 1\nframe 1.0 threads 8 devices 1\nother line\n"
                      "frame 1.05 threads 9 devices 1\nframe 1.3 threads 9 devices 1\n"
                      "frame 2.5 threads 7 devices 1\n")
        self.addCleanup(os.unlink, log.name)
        ok, out, _ = run("frames = lines(log, 'frame')\nheld = between(frames, 0, 1.0, 2.0)\n"
                         "count('frames while held', held, 3)\n"
                         "gap = longest_wait(column(frames, 0), 1.0, 2.0)\n"
                         "near('the longest wait', gap, 0.25, 1e-9)\n"
                         "before = column(below(frames, 0, 1.0), 2)[-1]\n"
                         "holds('one thread more at most', max(column(held, 2)) <= before + 1)",
                         {}, {"log": log.name})
        self.assertTrue(ok, out)


class Arguments(unittest.TestCase):
    def test_a_malformed_table_fails_with_one_line_saying_where(self):
        stdin, stdout, stderr = sys.stdin, sys.stdout, sys.stderr
        sys.stdin, sys.stdout, sys.stderr = io.StringIO("x = 1\ny = x / 0\n"), io.StringIO(), io.StringIO()
        try:
            status = sound_checks.main([])
            said, complained = sys.stdout.getvalue(), sys.stderr.getvalue()
        finally:
            sys.stdin, sys.stdout, sys.stderr = stdin, stdout, stderr
        self.assertEqual(status, 2)
        self.assertIn("line 2: y = x / 0: division by zero", complained)
        self.assertIn("FAIL: the checks could not be made", said)


    def test_assignments_are_numbers_else_strings(self):
        self.assertEqual(sound_checks.assignments(["RATE=48000", "T=1.5e-3", "F=a.wav", "N=-2"]),
                         {"RATE": 48000, "T": 0.0015, "F": "a.wav", "N": -2})

    def test_a_malformed_assignment_is_refused(self):
        with self.assertRaises(sound_checks.TableError):
            sound_checks.assignments(["no value"])


if __name__ == "__main__":
    unittest.main()
