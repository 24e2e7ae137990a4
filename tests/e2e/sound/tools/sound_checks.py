#!/usr/bin/env python3
"""The checks of an end-to-end sound test, declared as a table and judged here.

    sound_checks.py [--analyse TOOL] [--recording FILE] [--fixtures TOOL] [NAME=VALUE...] < TABLE

(a table that measures no recording needs neither --analyse nor --recording)

The table (standard input) holds one statement a line (indented alike, or not), in Python's syntax but
not run as Python: each line is parsed and walked by a small evaluator that
knows numbers, strings, lists, arithmetic, comparisons, and, or, not,
indexing and the functions named below, and nothing else (no attribute, no
import, no other call). Names are the fixtures' figures (`--describe`), the NAME=VALUE
arguments (a number, else a string), the bands below, and what earlier lines
of the table bound.

    voice = 0.5 * RIGHT_RMS                     a name bound to a value
    on = rises(RIGHT_BAND, min=voice / 2)       the times of the level's rises
    count("one right voice", on, 1)             a verdict (see below)
    check("its level", level(RIGHT_BAND, start=on[0] + 0.02, end=on[0] + 0.5),
          expect=voice, tol=0.02)

Measures (tests/e2e/sound/tools/analyse_main.cpp makes every one of them):
    level, freq, maxstep, peak, flattop, firstsound, lastsound
        ([BAND], start=, end=, ch=, threshold=, file=): unjudged until
        `check` judges them (on every channel unless ch= says one); in
        arithmetic, the figure of channel ch (default 0); firstsound and
        lastsound that find no sound cannot be had
    rises, falls ([BAND], min=, start=, end=, ch=, file=): a list of times
    seconds(file=): the length of a recording
    band(LOW, HIGH[, tw]): a band; LEFT_BAND and RIGHT_BAND part the samples
A program's log (its lines "WORD FIELD..."):
    lines(FILE, WORD): the lines starting with WORD, each a list of the
        other fields; column(ROWS, N): field N of each; between(ROWS, N, LO,
        HI) and below(ROWS, N, LIMIT): the rows whose field N lies there;
    longest_wait(TIMES, START, END): the longest time between neighbouring
        times in [START, END], from the last one before START
    matching(FILE, REGEX): the lines of a file in which REGEX is found
    (strings join with + and compare with == and !=)
    min, max (of numbers or of one list), len, sqrt, floor, abs
Verdicts, each printed with the figure beside its expectation:
    check(WHAT, MEASURE, expect=, tol= | at_most= | at_least= [, in_real_time=True])
        tol is relative; in_real_time: not judged while the program runs
        emulated (DUET_EMULATOR), where a late block is a step too
    near(WHAT, VALUE, EXPECTED, WITHIN)        |VALUE - EXPECTED| <= WITHIN
    count(WHAT, LIST, N) or count(WHAT, LIST, at_least=N)
    holds(WHAT, CONDITION)                      printed with the figures it names
    spacing(WHAT, TIMES, EXPECTED, WITHIN)     near() for each neighbouring pair
    voices(WHAT, ONSETS, ENDS, BAND, each=, tol=, margin=, shortest=, most=)
        between neighbouring steps (an onset adds a voice, an end takes one
        away) the level in BAND is sqrt(n) * each (powers of unrelated
        sounds add), judged from margin after the step to margin before
        the next; every stretch of sound lasts at least `shortest`; at most
        `most` voices sound at once, and that many do
    fades_out(STOP): silence after STOP, no click at it, and its last
        millisecond below half the level of the 30 ms before
    require(): ends the table here when a verdict so far failed
A value that cannot be had (on[1] of a list of one) fails every verdict that
needs it, saying why.

Exit status: 0 when every verdict passed, 1 when one failed, 2 when the table
or the call is malformed.
"""

import ast
import math
import operator
import os
import re
import subprocess
import sys
import textwrap


class TableError(Exception):
    """The table itself is wrong: a name, a call or a form it may not use."""


class NotJudged(Exception):
    """A value a verdict needs is missing (a step that was not found)."""


class Stop(Exception):
    """require() after a failed verdict."""


class Missing:
    def __init__(self, why):
        self.why = why


class Band:
    def __init__(self, low, high, tw=None):
        if not high > low:
            raise TableError(f"band({low}, {high}): needs LOW < HIGH")
        self.low, self.high, self.tw = low, high, tw

    def options(self):
        extra = ["--tw", fmt(self.tw)] if self.tw is not None else []
        return ["--band", fmt(self.low), fmt(self.high)] + extra


def fmt(x):
    return repr(float(x))


class Analyser:
    """Runs the measuring tool; one call a figure."""

    def __init__(self, tool, recording):
        self.tool, self.recording = tool, recording

    def run(self, file, arguments):
        if not self.tool or not (file or self.recording):
            raise TableError(f"{arguments[0]} needs the analysis tool (--analyse) and a recording"
                             " (--recording or file=)")
        done = subprocess.run([self.tool, file or self.recording] + arguments, capture_output=True, text=True)
        if done.returncode == 2:
            raise TableError(f"the analysis tool refused {' '.join(arguments)}: {done.stderr.strip()}")
        return done.returncode, (done.stdout + done.stderr).rstrip("\n")


class Measure:
    """A figure of the recording, measured when judged or used."""

    names = ("level", "freq", "maxstep", "peak", "flattop", "firstsound", "lastsound")

    def __init__(self, table, kind, args, kwargs):
        self.table, self.kind = table, kind
        self.file = kwargs.pop("file", None)
        self.channel = kwargs.pop("ch", None)
        self.arguments = window_options(args, kwargs)
        self._value = None

    def options(self, channel):
        return [self.kind, "--ch", str(channel)] + self.arguments

    def value(self):
        if self._value is None:
            _, out = self.table.analyser.run(self.file, self.options(self.channel or 0))
            try:
                self._value = float(out.split()[-1])
            except (ValueError, IndexError):
                raise TableError(f"{self.kind}: the analysis tool said {out!r}")
        if self.kind in ("firstsound", "lastsound") and self._value < 0:
            raise NotJudged(f"{self.kind} found no sound ({out})")
        return self._value


def window_options(args, kwargs):
    options = []
    for band in args:
        if not isinstance(band, Band):
            raise TableError(f"a measure takes a band as its only positional argument, not {band!r}")
        options += band.options()
    names = {"start": "--from", "end": "--to", "min": "--min", "threshold": "--threshold"}
    for key, value in kwargs.items():
        if key not in names:
            raise TableError(f"a measure takes no {key}=")
        options += [names[key], fmt(number(value))]
    return options


def number(x):
    if isinstance(x, Missing):
        raise NotJudged(x.why)
    if isinstance(x, Measure):
        return x.value()
    if isinstance(x, bool) or not isinstance(x, (int, float)):
        raise TableError(f"not a number: {x!r}")
    return x


# A power is taken on floats, which overflow, never on integers, which could
# grow without end.
def comparable(x):
    """A number, or a string (which compares with strings only)."""
    return x if isinstance(x, str) else number(x)


BINARY = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul, ast.Div: operator.truediv,
          ast.Pow: lambda a, b: float(a) ** b, ast.Mod: operator.mod}
UNARY = {ast.USub: operator.neg, ast.UAdd: operator.pos}
COMPARE = {ast.Lt: operator.lt, ast.LtE: operator.le, ast.Gt: operator.gt, ast.GtE: operator.ge,
           ast.Eq: operator.eq, ast.NotEq: operator.ne}
MATH = {"sqrt": math.sqrt, "floor": math.floor, "abs": abs}


class Table:
    def __init__(self, analyser, names, emulator=""):
        self.analyser, self.emulator = analyser, emulator
        self.names = dict(names)
        # Bands that part the two samples: the left tone and its mark (to
        # 880 Hz at speed 1) from the right sweep (1500 Hz and up).
        self.names.setdefault("LEFT_BAND", Band(300, 1000))
        self.names.setdefault("RIGHT_BAND", Band(1400, 3100))
        self.failed = False
        self.verdicts = {"check": self.check, "near": self.near, "count": self.count, "holds": self.holds,
                         "spacing": self.spacing, "voices": self.voices, "fades_out": self.fades_out,
                         "require": self.require}

    # The walk over the parsed table.

    def run(self, text):
        try:
            tree = ast.parse(textwrap.dedent(text))
        except SyntaxError as e:
            raise TableError(f"line {e.lineno}: {e.msg}")
        try:
            for statement in tree.body:
                self.statement(statement)
        except Stop:
            pass
        return not self.failed

    def statement(self, node):
        try:
            if isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(node.targets[0], ast.Name):
                self.bind(node.targets[0].id, node.value)
            elif (isinstance(node, ast.Expr) and isinstance(node.value, ast.Call)
                  and isinstance(node.value.func, ast.Name) and node.value.func.id in self.verdicts):
                self.verdict(node.value)
            else:
                raise TableError("a line is NAME = VALUE or a verdict (check, near, count, ...)")
        except TableError as e:
            raise TableError(f"line {node.lineno}: {e}")
        except (TypeError, ValueError, ZeroDivisionError, OverflowError) as e:
            raise TableError(f"line {node.lineno}: {ast.unparse(node)}: {e}")

    def bind(self, name, node):
        try:
            self.names[name] = self.value(node)
        except NotJudged as e:
            self.names[name] = Missing(e.args[0])

    def verdict(self, call):
        what = self.value(call.args[0]) if call.args else ""
        try:
            if call.func.id == "holds":
                self.show_names(what, call.args[1:])
            args = [self.value(a) for a in call.args[1:]]
            kwargs = {k.arg: self.value(k.value) for k in call.keywords}
            self.verdicts[call.func.id](what, *args, **kwargs)
        except NotJudged as e:
            self.fail(what, f"not judged: {e.args[0]}")

    def show_names(self, what, nodes):
        """The condition of a verdict and the figures it names."""
        shown = []
        for node in nodes:
            for name in sorted({n.id for n in ast.walk(node) if isinstance(n, ast.Name)}):
                found = self.names.get(name)
                if isinstance(found, Measure):
                    try:
                        found = found.value()
                    except NotJudged:
                        found = None
                if isinstance(found, list):
                    shown.append(f"{name} = [{spaced(found)}]")
                elif isinstance(found, (int, float)):
                    shown.append(f"{name} = {found:.6g}")
                elif isinstance(found, str):
                    shown.append(f"{name} = {found!r}")
            self.say(f"- {what}: {ast.unparse(node)}" + (f" where {', '.join(shown)}" if shown else ""))

    def value(self, node):
        if isinstance(node, ast.Constant) and isinstance(node.value, (int, float, str)):
            return node.value
        if isinstance(node, ast.Name):
            if node.id not in self.names:
                raise TableError(f"unknown name {node.id}")
            found = self.names[node.id]
            if isinstance(found, Missing):
                raise NotJudged(found.why)
            return found
        if isinstance(node, ast.BinOp) and isinstance(node.op, ast.Add):
            left, right = self.value(node.left), self.value(node.right)
            if isinstance(left, str) and isinstance(right, str):
                return left + right
            return number(left) + number(right)
        if isinstance(node, ast.BinOp) and type(node.op) in BINARY:
            return BINARY[type(node.op)](number(self.value(node.left)), number(self.value(node.right)))
        if isinstance(node, ast.UnaryOp) and type(node.op) in UNARY:
            return UNARY[type(node.op)](number(self.value(node.operand)))
        if isinstance(node, ast.Compare) and all(type(o) in COMPARE for o in node.ops):
            left = comparable(self.value(node.left))
            for op, right_node in zip(node.ops, node.comparators):
                right = comparable(self.value(right_node))
                if not COMPARE[type(op)](left, right):
                    return False
                left = right
            return True
        if isinstance(node, ast.BoolOp):
            # Short-circuit, so that "len(on) == 0 or on[0] < t" needs no on[0].
            for operand in node.values:
                truth = bool(self.value(operand))
                if truth == isinstance(node.op, ast.Or):
                    return truth
            return not isinstance(node.op, ast.Or)
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.Not):
            return not self.value(node.operand)
        if isinstance(node, ast.Subscript):
            return self.element(node)
        if isinstance(node, (ast.List, ast.Tuple)):
            return [self.value(e) for e in node.elts]
        if isinstance(node, ast.Call) and isinstance(node.func, ast.Name):
            return self.call(node)
        raise TableError(f"{ast.unparse(node)}: not a form a table may use")

    def element(self, node):
        items = self.value(node.value)
        index = number(self.value(node.slice))
        if not isinstance(items, list) or not isinstance(index, int):
            raise TableError(f"{ast.unparse(node)}: only a list takes an index, and a whole one")
        if not -len(items) <= index < len(items):
            raise NotJudged(f"{ast.unparse(node.value)} has {len(items)} entries ({spaced(items)}), "
                            f"so no {ast.unparse(node)}")
        return items[index]

    def call(self, node):
        name = node.func.id
        args = [self.value(a) for a in node.args]
        kwargs = {k.arg: self.value(k.value) for k in node.keywords}
        if name in MATH:
            return MATH[name](*[number(a) for a in args])
        if name in ("min", "max"):
            items = args[0] if len(args) == 1 and isinstance(args[0], list) else args
            if not items:
                raise NotJudged(f"{ast.unparse(node)} of nothing")
            return (min if name == "min" else max)(number(a) for a in items)
        if name in LOG:
            return LOG[name](*args)
        if name == "len":
            return len(args[0])
        if name == "band":
            return Band(*[number(a) for a in args], **{k: number(v) for k, v in kwargs.items()})
        if name in Measure.names:
            return Measure(self, name, args, kwargs)
        if name in ("rises", "falls"):
            return self.steps(name, args, kwargs)
        if name == "seconds":
            _, out = self.analyser.run(kwargs.get("file"), ["info"])
            return float(out.split()[-1])
        raise TableError(f"unknown function {name}")

    def steps(self, kind, args, kwargs):
        file = kwargs.pop("file", None)
        channel = kwargs.pop("ch", 0)
        status, out = self.analyser.run(file, [kind, "--ch", str(channel)] + window_options(args, kwargs))
        if status != 0:
            raise TableError(f"{kind}: {out}")
        return [float(t) for t in out.split()]

    # The verdicts.

    def say(self, line):
        print(line, flush=True)

    def fail(self, what, why=""):
        if why:
            self.say(f"- {what}: {why}")
        self.say(f"FAIL: {what}")
        self.failed = True

    def check(self, what, measure, expect=None, tol=None, at_most=None, at_least=None, in_real_time=False):
        if not isinstance(measure, Measure):
            raise TableError("check judges a measure (level(...), freq(...), ...)")
        if in_real_time and self.emulator:
            self.say(f"- {what}: not checked, the program runs emulated ({self.emulator})")
            return
        options = []
        if expect is not None:
            if tol is None:
                raise TableError("expect= needs tol=")
            options += ["--expect", fmt(number(expect)), "--tol", fmt(number(tol))]
        if at_most is not None:
            options += ["--at-most", fmt(number(at_most))]
        if at_least is not None:
            options += ["--at-least", fmt(number(at_least))]
        if not options:
            raise TableError("check needs expect= and tol=, at_most= or at_least=")
        channel = "all" if measure.channel is None else measure.channel
        self.say(f"- {what}")
        status, out = self.analyser.run(measure.file, measure.options(channel) + options)
        self.say("\n".join("    " + line for line in out.split("\n")))
        if status != 0:
            self.fail(what)

    def near(self, what, value, expected, within):
        value, expected, within = number(value), number(expected), number(within)
        ok = abs(value - expected) <= within
        self.say(f"- {what}: {value:.6g}, expected {expected:.6g} ± {within:g}: {'ok' if ok else 'FAIL'}")
        if not ok:
            self.fail(what)

    def count(self, what, items, expected=None, at_least=None):
        if expected is None and at_least is None:
            raise TableError("count needs N or at_least=N")
        ok = len(items) == expected if expected is not None else len(items) >= at_least
        wanted = expected if expected is not None else f"{at_least} or more"
        shown = f" ({spaced(items)})" if len(items) <= 16 and all(isinstance(x, float) for x in items) else ""
        self.say(f"- {what}: {len(items)} found{shown}, expected {wanted}: {'ok' if ok else 'FAIL'}")
        if not ok:
            self.fail(what)

    def holds(self, what, condition):
        self.say(f"    {'ok' if condition else 'FAIL'}")
        if not condition:
            self.fail(what)

    def spacing(self, what, times, expected, within):
        for i in range(1, len(times)):
            self.near(f"{what} ({i + 1} after {i})", times[i] - times[i - 1], expected, within)

    def voices(self, what, onsets, ends, band, each, tol, margin, shortest, most):
        steps = sorted([(t, 1) for t in onsets] + [(t, -1) for t in ends])
        self.say(f"- {what}: onsets {spaced(onsets)}, ends {spaced(ends)}")
        sounding, previous, largest = 0, None, 0
        for at, change in steps:
            if sounding > 0 and at - previous < shortest:
                self.fail(f"{sounding} voice(s) sounded together for {at - previous:.4f} s, less than {shortest:g} s:"
                          f" too short to measure")
            elif sounding > 0:
                self.check(f"{sounding} voice(s): sqrt {sounding} times one voice's level",
                           Measure(self, "level", [band], {"start": previous + margin, "end": at - margin}),
                           expect=math.sqrt(sounding) * number(each), tol=tol)
            sounding, previous = sounding + change, at
            largest = max(largest, sounding)
        self.say(f"- at most {largest} voice(s) sounded together, expected {most}: "
                 f"{'ok' if largest == most else 'FAIL'}")
        if largest != most:
            self.fail(what)

    def fades_out(self, what, stop=None):
        if stop is None:
            what, stop = "the sound fades out", what
        inner = Table(self.analyser, {**self.names, "stop": number(stop)}, self.emulator)
        inner.run(FADES_OUT)
        self.failed = self.failed or inner.failed

    def require(self, what=""):
        if self.failed:
            self.say("- the checks after this need the ones above: not made")
            raise Stop()


def lines(file, word):
    """The lines of a program's log whose first word is `word`, each as the
    list of its other fields (numbers where they read as numbers)."""
    rows = []
    try:
        with open(file) as log:
            for line in log:
                fields = line.split()
                if fields and fields[0] == word:
                    rows.append([as_number(f) for f in fields[1:]])
    except OSError as e:
        raise NotJudged(f"no log {file}: {e.strerror}")
    return rows


def matching(file, pattern):
    """The lines of a program's output in which the regular expression
    `pattern` is found."""
    try:
        with open(file) as text:
            return [line.rstrip("\n") for line in text if re.search(pattern, line.rstrip("\n"))]
    except OSError as e:
        raise NotJudged(f"no output {file}: {e.strerror}")
    except re.error as e:
        raise TableError(f"matching: {pattern!r}: {e}")


def as_number(text):
    try:
        return float(text)
    except ValueError:
        return text


def longest_wait(times, start, end):
    """The longest time between neighbouring times of those in [start, end],
    counted from the last one before start: how long a thing that happens
    again and again went without happening there."""
    earlier = [t for t in times if t < start]
    inside = [t for t in times if start <= t <= end]
    points = earlier[-1:] + inside
    return max((b - a for a, b in zip(points, points[1:])), default=0.0)


LOG = {
    "lines": lines,
    "matching": matching,
    "column": lambda rows, n: [row[n] for row in rows if len(row) > n],
    "between": lambda rows, n, low, high: [row for row in rows if low <= row[n] <= high],
    "below": lambda rows, n, limit: [row for row in rows if row[n] < limit],
    "longest_wait": longest_wait,
}


# How a sound ending at `stop` (the recording's last sound) stops as a fade,
# not a cut: silence after it; no step between neighbouring samples larger
# than the sounds' own largest just before (a climbing sweep's steps grow by
# about 3 % over 30 ms); its last millisecond well below the level just
# before (a cut near a zero of every sound makes no large step, yet ends the
# sound at full level).
FADES_OUT = """
check("silent after the stop", level(start=stop), at_most=0.0001)
own = maxstep(ch=0, start=stop - 0.04, end=stop - 0.01)
check("no click at the stop: its steps at most 1.05 times the sounds' own largest",
      maxstep(start=stop - 0.01, end=stop + 0.01), at_most=1.05 * own, in_real_time=True)
before = level(ch=0, start=stop - 0.04, end=stop - 0.01)
check("the sound fades out: its last millisecond below half the level before",
      level(start=stop - 0.001, end=stop), at_most=0.5 * before)
"""


def spaced(items):
    return " ".join(f"{x:.4f}" if isinstance(x, float) else str(x) for x in items)


def assignments(lines):
    """NAME=VALUE lines (the fixtures' --describe, or the arguments)."""
    names = {}
    for line in lines:
        name, sep, text = line.strip().partition("=")
        if not sep or not name.isidentifier():
            raise TableError(f"not NAME=VALUE: {line!r}")
        try:
            names[name] = float(text) if any(c in text for c in ".eE") else int(text)
        except ValueError:
            names[name] = text
    return names


def main(argv):
    tool = recording = fixtures = None
    rest = []
    it = iter(argv)
    for arg in it:
        if arg in ("--analyse", "--recording", "--fixtures"):
            value = next(it, None)
            if value is None:
                print(f"sound_checks: {arg} needs a value", file=sys.stderr)
                return 2
            tool, recording, fixtures = {"--analyse": (value, recording, fixtures),
                                         "--recording": (tool, value, fixtures),
                                         "--fixtures": (tool, recording, value)}[arg]
        else:
            rest.append(arg)
    if any(a.startswith("--") for a in rest):
        print("usage: sound_checks.py [--analyse TOOL] [--recording FILE] [--fixtures TOOL] [NAME=VALUE...] < TABLE",
              file=sys.stderr)
        return 2
    try:
        names = {}
        if fixtures:
            described = subprocess.run([fixtures, "--describe"], capture_output=True, text=True, check=True)
            names.update(assignments(described.stdout.splitlines()))
        names.update(assignments(rest))
        table = Table(Analyser(tool, recording), names, os.environ.get("DUET_EMULATOR", ""))
        return 0 if table.run(sys.stdin.read()) else 1
    except TableError as e:
        print(f"sound_checks: the table is malformed: {e}", file=sys.stderr)
        print("FAIL: the checks could not be made")
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
