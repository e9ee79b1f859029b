"""Designing a coil with converged solves: an answer swept over values, the answer that gives a frequency, and what
the terminals and the primary each change.

Every solve is the convergence study's converged solve (solves.solve_in) at one grid size in a folder of its own,
OUT_DIR/grid-N/LABEL, made and reused as the study makes and reuses its own (a finished solve whose answers match is
taken as it is); its answers are a plain input.txt that the program has checked, its figures those of its summary
file.

The grid's scatter. Each grid size rounds the answers to whole cells in its own way, so a converged figure wanders
about the limit of an infinitely fine grid, by an amount that shrinks with the cell size. The tools take the
scatter the convergence study assumes for a solve (solves.assumed_scatter: measured on the worked example and on it
bare, in proportion to the cell over the secondary's radius); the frequency, which goes as 1 / sqrt(C), wanders half
as much. They state twice that (about 95 %) as the band of a sweep and as the uncertainty of a target.
"""

import csv
import math
import os
from dataclasses import dataclass

from . import study
from .answers import AnswerError, checked, format_value
from .solves import SUMMARY, SolveError, assumed_scatter, is_reusable, solve_in, timing

# The grid size whose single converged solve the convergence study finds near enough the limit.
DEFAULT_GRID = study.SINGLE_SOLVE_GRID
DEFAULT_GRID_REASON = f"the convergence study finds a single converged solve there within {study.SINGLE_SOLVE_WITHIN}"
COVERAGE = 2.0

# Answers that a sweep or a search does not vary: the grid size has its own option (and tcfreq-converge), a new
# unit changes the meaning of every length, and the coil's kind is what `parts` compares.
NOT_VARIED = ("grid-size", "unit", "coil")
MOST_VALUES = 500
# The search: at most this many solves after the two ends, and a bracket no narrower than this part of the range.
MOST_STEPS = 40
FINEST_STEP = 1e-6


class DesignError(Exception):
    """A design command that cannot go on; the message says which solve and why."""


def relative_scatter(solve):
    """One standard deviation of a converged solve's capacitance about its fine-grid limit, as a fraction of it."""
    return assumed_scatter(solve) / solve.cap_pf


def cap_band(solve):
    return COVERAGE * relative_scatter(solve) * solve.cap_pf


def freq_band(solve):
    return COVERAGE * relative_scatter(solve) / 2 * solve.freq


def figures_text(solve):
    return f"C={solve.cap_pf:.5f} pF  F={solve.freq:.2f} Hz"


class Designer:
    """Solves variants of one set of answers at one grid size, each in its folder below out_dir."""

    def __init__(self, tcfreq, answers, grid, out_dir, say=print, modes=False):
        self.tcfreq = tcfreq
        # Checked once at this grid size; afterwards the grid size is not a change to name when the program
        # refuses a variant.
        self.answers = checked(tcfreq, answers.with_answer("grid-size", grid))
        self.grid = grid
        # modes: the first mode's C_eff and frequency (tcfreq --modes) in place of the lumped figures, solved in
        # folders of their own.
        self.modes = modes
        self.folder = os.path.join(out_dir, f"grid-{grid}" + ("-modes" if modes else ""))
        self.say = say
        self.solves = 0
        self.heading = None  # said before the first solve


    def solve(self, answers, label, converged=True, extra=()):
        """The converged solve (solves.Solve) of these answers (answers.Answers, the grid size already set), in the
        folder named label, with the program's extra options; answers the program refuses raise AnswerError."""
        folder = os.path.join(self.folder, label)
        if self.heading:
            self.say(self.heading)
            self.heading = None
        try:
            if self.modes and "--modes" not in extra:
                converged, extra = False, ("--modes",) + tuple(extra)
            solve = solve_in(self.tcfreq, converged, folder, answers, label, extra)
        except SolveError as e:
            raise DesignError(f"{label}: {e}") from None
        if not solve.freq > 0:
            raise DesignError(f"{label}: {os.path.join(folder, SUMMARY)} gives F={solve.freq} Hz; the "
                              "arrangement has no figures to design with")
        self.solves += 1
        self.say(f" [{self.solves}] {label}: {figures_text(solve)}, {timing(solve)}")
        return solve

    def check(self, answers, label):
        """Refuses answers that the program refuses (AnswerError), without a solve; a reusable solve of them has
        been checked before."""
        modes = ("--modes",) if self.modes else ()
        if not is_reusable(os.path.join(self.folder, label), not self.modes, answers, modes):
            checked(self.tcfreq, answers, label=label)

    def variant(self, key, value):
        """(answers, label): the answers with one changed, named as the program names it or by a toroid's outer
        diameter (kit.answered_for)."""
        from .kit import answered_for
        name, answered = answered_for(key, value, self.answers)
        name = self.answers.find(name).name
        return self.answers.with_answer(name, answered), f"{key}={format_value(value)}"

    def solve_value(self, key, value):
        return self.solve(*self.variant(key, value))


def variable(key, answers):
    """The name of an answer that may be varied, as the program names it, or a toroid's outer diameter."""
    from .kit import OUTER_DIAMETERS
    if key in OUTER_DIAMETERS:
        if answers.is_bare():
            raise AnswerError(f"{key}: {answers.source} answers a bare coil, which has no terminal")
        return key
    name = answers.find(key).name
    if name in NOT_VARIED:
        raise AnswerError(f"{name} is not varied here: " + {
            "grid-size": "--grid sets it, and tcfreq-converge studies it",
            "unit": "a new unit changes the meaning of every length",
            "coil": "`parts` compares the coil with and without its terminals"}[name])
    return name


def parse_assignment(text):
    """NAME=VALUES -> (name, values); the name is checked against the answers' names once they are read."""
    name, sep, values = text.partition("=")
    if not sep or not name.strip() or not values.strip():
        raise ValueError(f"'{text}' is not NAME=VALUES")
    return name.strip(), values.strip()


def parse_number(text):
    try:
        value = float(text)
    except ValueError:
        raise ValueError(f"'{text}' is not a number") from None
    if not math.isfinite(value):
        raise ValueError(f"'{text}' is not a finite number")
    return value


def parse_sweep(text):
    """NAME=FROM:TO:STEP (TO included when a whole number of steps reaches it) or NAME=V1,V2,... ->
    (name, values)."""
    name, given = parse_assignment(text)
    if ":" in given:
        parts = given.split(":")
        if len(parts) != 3:
            raise ValueError(f"'{given}' is not FROM:TO:STEP")
        start, end, step = map(parse_number, parts)
        if step == 0 or (end - start) / step < 0:
            raise ValueError(f"the step {parts[2]} does not lead from {parts[0]} to {parts[1]}")
        count = math.floor((end - start) / step + 1e-9) + 1
        if count > MOST_VALUES:
            raise ValueError(f"{count} values are too many for one sweep (at most {MOST_VALUES})")
        # Rounded to the step's own decimals, so that 0.1 steps give 0.3 and not 0.30000000000000004.
        values = [float(f"{start + i * step:.12g}") for i in range(count)]
    else:
        values = [parse_number(v) for v in given.split(",")]
    if len(set(values)) != len(values):
        raise ValueError("a value is given twice")
    if len(values) > MOST_VALUES:
        raise ValueError(f"{len(values)} values are too many for one sweep (at most {MOST_VALUES})")
    return name, values


def parse_range(text):
    """NAME=LOW:HIGH -> (name, low, high), low below high."""
    name, given = parse_assignment(text)
    parts = given.split(":")
    if len(parts) != 2:
        raise ValueError(f"'{given}' is not LOW:HIGH")
    low, high = map(parse_number, parts)
    if not low < high:
        raise ValueError(f"the range {given} is empty: LOW must be below HIGH")
    return name, low, high


def value_unit(name, answers):
    """The unit an answer is given in, as the program states it ("" for counts and the voltage, which is in units
    of the top voltage); a toroid's outer diameter is a length like its centre-to-centre one."""
    from .kit import OUTER_DIAMETERS
    return answers.find(OUTER_DIAMETERS.get(name, (name,))[0]).unit


# --- sweep ---

@dataclass
class Sweep:
    name: str
    unit: str
    grid: int
    points: list  # (value, solves.Solve)


def run_sweep(designer, name, values):
    name = variable(name, designer.answers)
    # Every value checked by the program before the first solve.
    for v in values:
        designer.check(*designer.variant(name, v))
    points = [(v, designer.solve_value(name, v)) for v in values]
    return Sweep(name, value_unit(name, designer.answers), designer.grid, points)


def sweep_table(sweep):
    head = with_unit(sweep.name, sweep.unit)
    width = max(len(head), *(len(format_value(v)) for v, _ in sweep.points))
    lines = [f" {head:>{width}}  {'C (pF)':>10}  {'F (Hz)':>11}"]
    for v, s in sweep.points:
        lines.append(f" {format_value(v):>{width}}  {s.cap_pf:10.5f}  {s.freq:11.2f}")
    return lines


def write_sweep_csv(path, sweep, modes=False):
    """The sweep's table; with modes its C and F are the first mode's C_eff and frequency, and so named."""
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        c, fr = ("C_eff", "F1") if modes else ("C", "F")
        out.writerow([f"{sweep.name}_{sweep.unit}" if sweep.unit else sweep.name, f"{c}_pF", f"{c}_band_pF",
                      f"{fr}_Hz", f"{fr}_band_Hz", "grid_size", "seconds", "reused", "folder"])
        for v, s in sweep.points:
            out.writerow([format_value(v), f"{s.cap_pf:.5f}", f"{cap_band(s):.5f}", f"{s.freq:.2f}",
                          f"{freq_band(s):.2f}", sweep.grid, f"{s.seconds:.2f}",
                          "yes" if s.reused else "no", s.folder])


def draw_sweep(path, sweep, title):
    import numpy as np
    from matplotlib.figure import Figure
    fig = Figure(figsize=(9, 7), dpi=100, layout="constrained")
    top, bottom = fig.subplots(2, 1, sharex=True)
    x = np.array([v for v, _ in sweep.points])
    order = np.argsort(x)
    x = x[order]
    spread = 100 * COVERAGE * max(relative_scatter(s) for _, s in sweep.points)
    for ax, figure, width, label, colour, percent in (
            (top, lambda s: s.cap_pf, cap_band, "capacitance (pF)", "tab:blue", spread),
            (bottom, lambda s: s.freq, freq_band, "frequency (Hz)", "tab:red", spread / 2)):
        band = f"the grid's scatter at grid size {sweep.grid}, up to +-{percent:.2g} % (about 95 %)"
        y = np.array([figure(s) for _, s in sweep.points])[order]
        half = np.array([width(s) for _, s in sweep.points])[order]
        ax.fill_between(x, y - half, y + half, color=colour, alpha=0.18, linewidth=0, label=band, gid="band")
        ax.plot(x, y, marker="o", color=colour, label="converged solves", gid="solves")
        ax.set_ylabel(label)
        ax.grid(True, alpha=0.3)
        ax.legend(loc="best", fontsize=9)
    bottom.set_xlabel(with_unit(sweep.name, sweep.unit))
    top.set_title(title, fontsize=11)
    fig.savefig(path, dpi=100)


def with_unit(name, unit):
    return f"{name} ({unit})" if unit else name


# --- target ---

@dataclass
class Target:
    name: str
    unit: str
    frequency: float
    value: float
    uncertainty: float
    reached: object  # solves.Solve
    tolerance: float  # Hz: F is this close to the target, or closer
    steps: list  # (value, solves.Solve) in the order solved
    note: str = ""  # where F steps across the target, if the search ended at such a step

    def final_line(self):
        u = self.uncertainty
        # Two significant digits; a flat F (no slope between the solves) leaves the value unbounded.
        decimals = max(0, 1 - math.floor(math.log10(u))) if 0 < u < math.inf else 0
        return (f"target: {self.name}={format_value(self.value)} +- {u:.{decimals}f} gives "
                f"F={self.reached.freq:.2f} Hz")


def grain(low, high):
    """The finest step of the search: values are rounded to it, so that the folder of a value, its input.txt and
    the value printed are the same number."""
    return 10.0 ** math.floor(math.log10((high - low) * FINEST_STEP))


def run_target(designer, frequency, name, low, high):
    name = variable(name, designer.answers)
    step = grain(low, high)
    solved = {}

    def solve(v):
        v = round(round(v / step) * step, 12)
        if v not in solved:
            solved[v] = designer.solve_value(name, v)
        return v, solved[v]

    a, fa = solve(low)
    b, fb = solve(high)
    # Near enough: a tenth of the grid's scatter of F (one standard deviation), the smaller of the two ends'.
    tolerance = min(relative_scatter(fa), relative_scatter(fb)) / 2 * frequency / 10
    for v, f in ((a, fa), (b, fb)):
        if abs(f.freq - frequency) <= tolerance:
            return finish(designer, name, frequency, v, tolerance, solved, low, high)
    if (fa.freq - frequency) * (fb.freq - frequency) > 0:
        span = sorted((fa.freq, fb.freq))
        raise DesignError(f"F={frequency:.2f} Hz is not reached for {name} from {format_value(low)} to "
                          f"{format_value(high)}: F is {span[0]:.2f} to {span[1]:.2f} Hz at its ends; "
                          "widen the range or vary another answer")
    # The value is not worth knowing finer than a small part of how far the grid's scatter moves it: estimated
    # from the slope of F across the range, and refined no further.
    worth = freq_band(fa) / abs((fb.freq - fa.freq) / (b - a)) / 20
    # Regula falsi with the Illinois rule (the end that stays has its distance halved, so that a curved F cannot
    # pin one end), bisection where the secant's point falls on an end.
    ga, gb = fa.freq - frequency, fb.freq - frequency
    moved = None
    for _ in range(MOST_STEPS):
        if b - a <= max(2 * step, worth):
            break
        guess = a - ga * (b - a) / (gb - ga)
        if not a + step <= guess <= b - step:
            guess = (a + b) / 2
        v, f = solve(guess)
        if not a < v < b:
            break
        g = f.freq - frequency
        if abs(g) <= tolerance:
            return finish(designer, name, frequency, v, tolerance, solved, low, high)
        if (g < 0) == (ga < 0):
            a, ga = v, g
            if moved == "a":
                gb /= 2
            moved = "a"
        else:
            b, gb = v, g
            if moved == "b":
                ga /= 2
            moved = "b"
    # The bracket is as narrow as is worth it and F still jumps across the target: the grid's cells change
    # between its ends, and F steps. The closer end is the answer, as close as it comes.
    fa, fb = solved[a], solved[b]
    best = a if abs(fa.freq - frequency) <= abs(fb.freq - frequency) else b
    reached = abs(solved[best].freq - frequency)
    note = (f"F steps from {fa.freq:.2f} Hz at {name}={format_value(a)} to {fb.freq:.2f} Hz at {format_value(b)}, "
            "across the target, where the grid's cells change")
    return finish(designer, name, frequency, best, max(tolerance, reached), solved, low, high, note)


def finish(designer, name, frequency, value, tolerance, solved, low, high, note=""):
    """The target's result: the value, and how far the grid's scatter of F can move it, from the slope of F over
    the solves nearest it on either side that lie a little apart (else the ends of the range)."""
    reach = (high - low) / 50
    below = [v for v in solved if v <= value - reach] or [min(solved)]
    above = [v for v in solved if v >= value + reach] or [max(solved)]
    v0, v1 = max(below), min(above)
    slope = (solved[v1].freq - solved[v0].freq) / (v1 - v0) if v1 > v0 else 0.0
    reached = solved[value]
    spread = freq_band(reached)
    uncertainty = spread / abs(slope) if slope else math.inf
    return Target(name, value_unit(name, designer.answers), frequency, value, uncertainty, reached, tolerance,
                  list(solved.items()), note)


# --- parts ---

@dataclass
class Parts:
    answered: object  # solves.Solve, as are the others
    bare: object
    no_primary: object
    was_bare: bool

    def lines(self):
        a, b, p = self.answered, self.bare, self.no_primary
        out = [f"as answered: {figures_text(a)}",
               f"without terminals: {figures_text(b)}",
               f"without primary and strike rail: {figures_text(p)}"]
        if self.was_bare:
            out.append(" the coil is answered bare: it has no terminals to take away")
        else:
            out.append(f" the terminals add {change(a.cap_pf, b.cap_pf, 'pF', 5)} to C in place, and move F by "
                       f"{change(a.freq, b.freq, 'Hz', 2)}")
        out.append(f" the primary and strike rail change C by {change(a.cap_pf, p.cap_pf, 'pF', 5)} and F by "
                   f"{change(a.freq, p.freq, 'Hz', 2)}")
        charge = a.summary.get("charge_pF")
        if isinstance(charge, dict) and charge:
            out.append(" charge as answered, over the top voltage: "
                       + ", ".join(f"{kind} {q:.5f} pF" for kind, q in charge.items()
                                   if isinstance(q, (int, float))))
        return out


def change(with_it, without, unit, decimals):
    difference = with_it - without
    return f"{difference:+.{decimals}f} {unit} ({100 * difference / without:+.2f} %)"


def without_primary(answers):
    """The same answers with nothing painted for the primary and the strike rail: an outer diameter of 0 below an
    inner diameter of more than a cell (the walls' distance), so that no point of the primary's line is painted, and
    the rail's 0 and 0, whose one cell lies in the earthed floor. The primary's heights stay, and with them the
    Gauss sphere, whose lowest point sits just above the inner turn."""
    changed = answers.with_answer("primary-outer-diameter", 0)
    changed = changed.with_answer("primary-inner-diameter", answers.value("walls"))
    return changed.with_answer("rail-height", 0).with_answer("rail-diameter", 0)


def run_parts(designer):
    answers = designer.answers
    answered = designer.solve(answers, "as-answered")
    was_bare = answers.is_bare()
    bare = answered if was_bare else designer.solve(answers.with_answer("coil", 1), "without-terminals")
    no_primary = designer.solve(without_primary(answers), "without-primary-and-rail")
    return Parts(answered, bare, no_primary, was_bare)

