"""Designing a coil: an answer swept over values, the answer that gives a frequency, and what the terminals and
the primary each change, on the coil's first mode (tcfreq --modes: F is its frequency F1, C its C_eff, the
capacitance that tunes the answered inductance to it) or, with lumped, on the lumped figure of converged solves
(tcfreq --converged: the capacitance of the painted profile and the frequency of the answered inductance with it).

Every solve is one solve (solves.solve_in) at one grid size in a folder of its own, OUT_DIR/grid-N-modes/LABEL for
the first mode and OUT_DIR/grid-N/LABEL for the lumped figure, made and reused as the convergence study makes and
reuses its own (a finished solve whose answers match is taken as it is); its answers are a plain input.txt that
the program has checked, its figures those of its summary file.

The grid's scatter. Each grid size rounds the answers to whole cells in its own way, so a figure wanders about the
limit of an infinitely fine grid, by an amount that shrinks with the cell size. The tools take the scatter the
convergence study assumes for a solve of this coil (solves.assumed_scatter: in proportion to the cell over this
secondary's radius); the frequency, which goes as 1 / sqrt(C), wanders half as much. They state twice that (about
95 %) as the band of a sweep and as the uncertainty of a target.
"""

import csv
import math
import os
import sys
from dataclasses import dataclass

from . import study
from .answers import AnswerError, checked, format_value
from .outer_diameter import OUTER_DIAMETERS, answered_for
from .replace_file import replace_file
from .solves import SUMMARY, SolveError, assumed_scatter, is_reusable, solve_in, timing

DEFAULT_GRID = study.SINGLE_SOLVE_GRID
DEFAULT_GRID_REASON = f"the convergence study finds a single solve there within {study.SINGLE_SOLVE_WITHIN}"
COVERAGE = 2.0

# Answers that a sweep or a search does not vary: the grid size has its own option (and tcfreq-converge), a new
# unit changes the meaning of every length, and the coil's kind is what `parts` compares.
NOT_VARIED = ("grid-size", "unit", "coil")
MOST_VALUES = 500
# The search: at most this many solves after the two ends, and a bracket no narrower than this part of the range.
MOST_STEPS = 40
FINEST_STEP = 1e-6
# Answers whose figures depend on more than the cells painted for them (the modes take the winding's answered
# lengths and the inductance as they are): a target search never takes two of their values for one solve.
BEYOND_CELLS = ("secondary-", "inductance", "voltage", "ceiling", "walls")


@dataclass(frozen=True)
class Figure:
    """Which figure a design works on: its name in files, its words, and the names of its C and F."""
    key: str
    words: str
    c: str
    f: str
    solves: str


FIRST_MODE = Figure("first-mode", "the first mode (tcfreq --modes)", "C_eff", "F1", "first-mode solves")
LUMPED = Figure("lumped", "the lumped figure (tcfreq --converged)", "C", "F", "converged solves")


class DesignError(Exception):
    """A design command that cannot go on; the message says which solve and why."""


def relative_scatter(solve):
    """One standard deviation of a converged solve's capacitance about its fine-grid limit, as a fraction of it."""
    return assumed_scatter(solve) / solve.cap_pf


def cap_band(solve):
    return COVERAGE * relative_scatter(solve) * solve.cap_pf


def freq_band(solve):
    return COVERAGE * relative_scatter(solve) / 2 * solve.freq


def figures_text(solve, figure=LUMPED):
    return f"{figure.c}={solve.cap_pf:.5f} pF  {figure.f}={solve.freq:.2f} Hz"


def band_line(solve, figure):
    """The grid's scatter of this coil's solves at their grid size, as the design states it (about 95 %)."""
    percent = 100 * COVERAGE * relative_scatter(solve)  # refuses a summary without the secondary's diameter
    radius = solve.summary["answers"]["secondary-diameter"] / 2 / solve.cell_size
    return (f" the grid's scatter at grid size {solve.grid} for this coil, its secondary's radius {radius:.0f} cells: "
            f"+-{percent:.2f} % of {figure.c} and +-{percent / 2:.2f} % of {figure.f} (about 95 %)")


class Designer:
    """Solves variants of one set of answers at one grid size, each in its folder below out_dir, on the first mode
    or, with lumped, on the lumped figure of converged solves."""

    def __init__(self, tcfreq, answers, grid, out_dir, say=print, lumped=False, on_terminal=None):
        self.tcfreq = tcfreq
        # Checked once at this grid size; afterwards the grid size is not a change to name when the program
        # refuses a variant.
        self.answers = checked(tcfreq, answers.with_answer("grid-size", grid))
        self.grid = grid
        self.modes = not lumped
        self.figure = LUMPED if lumped else FIRST_MODE
        self.folder = os.path.join(out_dir, f"grid-{grid}" + ("-modes" if self.modes else ""))
        self.say = say
        self.solves = 0
        self.heading = None  # said before the first solve
        self.banded = False  # the band of this coil's solves said
        # The program's progress and the solve under way, on standard error when it is a terminal.
        self.on_terminal = sys.stderr.isatty() if on_terminal is None else on_terminal

    def options(self, extra=()):
        """(converged, extra options) of a solve of the design's figure."""
        if self.modes and "--modes" not in extra:
            return False, ("--modes",) + tuple(extra)
        return not self.modes, tuple(extra)

    def solve(self, answers, label, extra=()):
        """The solve (solves.Solve) of these answers (answers.Answers, the grid size already set), in the folder
        named label, with the program's extra options; answers the program refuses raise AnswerError."""
        folder = os.path.join(self.folder, label)
        if self.heading:
            self.say(self.heading)
            self.heading = None
        converged, extra = self.options(extra)
        if self.on_terminal:
            print(f" [{self.solves + 1}] {label}: solving with tcfreq {' '.join(extra) or '--converged'} at grid "
                  f"size {self.grid}", file=sys.stderr, flush=True)
        try:
            solve = solve_in(self.tcfreq, converged, folder, answers, label, extra, self.on_terminal)
        except SolveError as e:
            raise DesignError(f"{label}: {e}") from None
        if not (math.isfinite(solve.freq) and solve.freq > 0):
            raise DesignError(f"{label}: {os.path.join(folder, SUMMARY)} gives F={solve.freq} Hz; the "
                              "arrangement has no figures to design with")
        self.solves += 1
        self.say(f" [{self.solves}] {label}: {figures_text(solve, self.figure)}, {timing(solve)}")
        if not self.banded:
            self.banded = True
            try:
                self.say(band_line(solve, self.figure))
            except SolveError as e:
                raise DesignError(f"{label}: {e}") from None
        return solve

    def check(self, answers, label):
        """Refuses answers that the program refuses (AnswerError), without a solve; a reusable solve of them has
        been checked before."""
        converged, extra = self.options()
        if not is_reusable(os.path.join(self.folder, label), converged, answers, extra):
            checked(self.tcfreq, answers, label=label)

    def cells_of(self, answers, label):
        """What the program paints for these answers, without a solve (tcfreq --answers): the room in cells, the
        cell and every conductor's cells, as one text to compare."""
        import json
        record = checked(self.tcfreq, answers, label=label).record
        return json.dumps({k: v for k, v in record.items() if k in ("cells", "layout") or k.startswith("cell_size")},
                          sort_keys=True)

    def variant(self, key, value):
        """(answers, label): the answers with one changed, named as the program names it or by a toroid's outer
        diameter (outer_diameter.answered_for)."""
        name, answered = answered_for(key, value, self.answers)
        name = self.answers.find(name).name
        return self.answers.with_answer(name, answered), f"{key}={format_value(value)}"

    def solve_value(self, key, value):
        return self.solve(*self.variant(key, value))


def variable(key, answers):
    """The name of an answer that may be varied, as the program names it, or a toroid's outer diameter."""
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
    return answers.find(OUTER_DIAMETERS.get(name, (name,))[0]).unit


# --- sweep ---

@dataclass
class Sweep:
    name: str
    unit: str
    grid: int
    points: list  # (value, solves.Solve)
    figure: Figure = LUMPED

    def file_name(self, kind):
        """sweep-NAME-grid-N-FIGURE.KIND: a sweep of another answer, grid size or figure keeps its own files."""
        return f"sweep-{self.name}-grid-{self.grid}-{self.figure.key}.{kind}"


def run_sweep(designer, name, values):
    name = variable(name, designer.answers)
    # Every value checked by the program before the first solve.
    for v in values:
        designer.check(*designer.variant(name, v))
    points = [(v, designer.solve_value(name, v)) for v in values]
    return Sweep(name, value_unit(name, designer.answers), designer.grid, points, designer.figure)


def sweep_table(sweep):
    head = with_unit(sweep.name, sweep.unit)
    width = max(len(head), *(len(format_value(v)) for v, _ in sweep.points))
    c, f = sweep.figure.c, sweep.figure.f
    lines = [f" {head:>{width}}  {c + ' (pF)':>10}  {f + ' (Hz)':>11}"]
    for v, s in sweep.points:
        lines.append(f" {format_value(v):>{width}}  {s.cap_pf:10.5f}  {s.freq:11.2f}")
    return lines


def write_sweep_csv(path, sweep):
    """The sweep's table, its columns named by the figure (C_eff and F1 of the first mode, or C and F)."""
    def write(f):
        out = csv.writer(f)
        c, fr = sweep.figure.c, sweep.figure.f
        out.writerow([f"{sweep.name}_{sweep.unit}" if sweep.unit else sweep.name, f"{c}_pF", f"{c}_band_pF",
                      f"{fr}_Hz", f"{fr}_band_Hz", "grid_size", "seconds", "reused", "folder"])
        for v, s in sweep.points:
            out.writerow([format_value(v), f"{s.cap_pf:.5f}", f"{cap_band(s):.5f}", f"{s.freq:.2f}",
                          f"{freq_band(s):.2f}", sweep.grid, f"{s.seconds:.2f}",
                          "yes" if s.reused else "no", s.folder])
    replace_file(path, write, newline="")


def draw_sweep(path, sweep, title):
    import numpy as np
    from matplotlib.figure import Figure as Picture
    fig = Picture(figsize=(9, 7), dpi=100, layout="constrained")
    top, bottom = fig.subplots(2, 1, sharex=True)
    x = np.array([v for v, _ in sweep.points])
    order = np.argsort(x)
    x = x[order]
    spread = 100 * COVERAGE * max(relative_scatter(s) for _, s in sweep.points)
    named = sweep.figure
    first = named is FIRST_MODE
    for ax, figure, width, label, colour, percent in (
            (top, lambda s: s.cap_pf, cap_band, ("the first mode's C_eff" if first else "capacitance C") + " (pF)",
             "tab:blue", spread),
            (bottom, lambda s: s.freq, freq_band, ("the first mode's frequency F1" if first else "frequency F")
             + " (Hz)", "tab:red", spread / 2)):
        band = f"the grid's scatter at grid size {sweep.grid}, up to +-{percent:.2g} % (about 95 %)"
        y = np.array([figure(s) for _, s in sweep.points])[order]
        half = np.array([width(s) for _, s in sweep.points])[order]
        ax.fill_between(x, y - half, y + half, color=colour, alpha=0.18, linewidth=0, label=band, gid="band")
        ax.plot(x, y, marker="o", color=colour, label=named.solves, gid="solves")
        ax.set_ylabel(label)
        ax.grid(True, alpha=0.3)
        ax.legend(loc="best", fontsize=9)
    bottom.set_xlabel(with_unit(sweep.name, sweep.unit))
    top.set_title(title, fontsize=11)
    replace_file(path, lambda f: fig.savefig(f, format="png", dpi=100), "wb")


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
    figure: Figure = LUMPED

    def final_line(self):
        u = self.uncertainty
        # Two significant digits; a flat F (no slope between the solves) leaves the value unbounded.
        decimals = max(0, 1 - math.floor(math.log10(u))) if 0 < u < math.inf else 0
        return (f"target: {self.name}={format_value(self.value)} +- {u:.{decimals}f} gives "
                f"{self.figure.f}={self.reached.freq:.2f} Hz")


def grain(low, high):
    """The finest step of the search: values are rounded to it, so that the folder of a value, its input.txt and
    the value printed are the same number."""
    return 10.0 ** math.floor(math.log10((high - low) * FINEST_STEP))


def run_target(designer, frequency, name, low, high):
    name = variable(name, designer.answers)
    step = grain(low, high)
    solved = {}

    painted = {}  # value: the cells the program paints for it
    # Whether the painted cells alone decide the figures: they do for what the program only paints (terminals,
    # primary, rail), as the ends show when their cells differ; not for the inductance or the winding's own
    # lengths, which the modes' current sheet takes as answered, nor for a stand-in that paints no cells.
    by_cells = [False]

    def solve(v):
        v = round(round(v / step) * step, 12)
        if v not in solved:
            answers, label = designer.variant(name, v)
            painted[v] = designer.cells_of(answers, label)
            twin = next((u for u in solved if painted[u] == painted[v]), None) if by_cells[0] else None
            if twin is None:
                solved[v] = designer.solve(answers, label)
            else:
                # The same cells give the same figures: no solve spent on them again.
                solved[v] = solved[twin]
                designer.say(f" [same cells] {label}: the cells of {name}={format_value(twin)}, not solved again")
        return v, solved[v]

    a, fa = solve(low)
    b, fb = solve(high)
    by_cells[0] = painted[a] != painted[b] and not name.startswith(BEYOND_CELLS)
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
    cell = one_cell(designer, name, fa, fb)
    inside = False
    for _ in range(MOST_STEPS):
        if b - a <= max(2 * step, worth):
            break
        # A bracket narrower than a cell, whose ends the program paints differently, asks for the answer finer
        # than the grid paints it: the values inside give the cells of its ends or of cells a flip or two apart,
        # and a further solve says more about the painting than about the coil.
        if b - a < cell and by_cells[0]:
            inside = True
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
    f = designer.figure.f
    note = (f"{f} steps from {fa.freq:.2f} Hz at {name}={format_value(a)} to {fb.freq:.2f} Hz at {format_value(b)}, "
            "across the target, where the grid's cells change")
    if inside:
        note += (f"; the bracket lies inside one cell ({format_value(round(cell, 6))} {value_unit(name, designer.answers)}), "
                 "finer than the grid paints the answer, so the search stops")
    return finish(designer, name, frequency, best, max(tolerance, reached), solved, low, high, note)


def one_cell(designer, name, fa, fb):
    """The cell size, in the answer's unit, where the answer is a length that leaves the scale as it is (the same
    cell at both ends of the range); else infinitely small, for no stop."""
    unit = value_unit(name, designer.answers)
    if unit == designer.answers.length_unit() and fa.cell_size == fb.cell_size:
        return fa.cell_size
    return 0.0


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
                  list(solved.items()), note, designer.figure)


# --- parts ---

@dataclass
class Parts:
    answered: object  # solves.Solve, as are the others
    bare: object
    no_primary: object
    was_bare: bool
    figure: Figure = LUMPED

    def lines(self):
        a, b, p = self.answered, self.bare, self.no_primary
        c, f = self.figure.c, self.figure.f
        out = [f"as answered: {figures_text(a, self.figure)}",
               f"without terminals: {figures_text(b, self.figure)}",
               f"without primary and strike rail: {figures_text(p, self.figure)}"]
        if self.was_bare:
            out.append(" the coil is answered bare: it has no terminals to take away")
        else:
            out.append(f" the terminals add {change(a.cap_pf, b.cap_pf, 'pF', 5)} to {c} in place, and move {f} by "
                       f"{change(a.freq, b.freq, 'Hz', 2)}")
        out.append(f" the primary and strike rail change {c} by {change(a.cap_pf, p.cap_pf, 'pF', 5)} and {f} by "
                   f"{change(a.freq, p.freq, 'Hz', 2)}")
        charge = a.summary.get("charge_pF")
        if isinstance(charge, dict) and charge:
            # The charges are those of the static solve with the painted profile, whichever figure is designed on.
            whose = " (the static solve of the painted profile)" if self.figure is FIRST_MODE else ""
            out.append(f" charge as answered{whose}, over the top voltage: "
                       + ", ".join(f"{kind} {q:.5f} pF" for kind, q in charge.items()
                                   if isinstance(q, (int, float)) and not isinstance(q, bool)))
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
    return Parts(answered, bare, no_primary, was_bare, designer.figure)

