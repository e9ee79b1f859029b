"""The convergence study: the same answers solved to convergence at a ladder of grid sizes, one folder each, and
the fit of their capacitances to the limit of an infinitely fine grid: the lumped C of the converged solves and,
beside it, the first mode's C_eff of the modes solves (tcfreq --modes), each by the same fit with its own measured
scatter, and the frequency of each limit (F, and the first mode's F1).

Each grid size gets OUT_DIR/grid-N with the answers' plain input.txt (the grid size replaced) and every result file
of `tcfreq --converged`, run in that folder, with its run summary (solves), and the modes solve of the same answers
in grid-N/modes. Up to a grid size where it is cheap, the
plain run (tcfreq without the option) is made as well, in grid-N/plain, to show how far short of its own equations
it stops; the fit uses the converged solves only. A folder whose finished solve matches its answers is reused
(solve_record). The plan and the time to go are in schedule, the table in study_csv, the picture in study_picture.

Two grid sizes may give the program the same cells (it rounds its scale so that the secondary's radius is a whole
number of cells): the second is the same solve again, shown but not fitted twice.
"""

import math
import os
from dataclasses import dataclass, field

import numpy as np

from .answers import answers_of_folder
from .fit import FULL_LADDER, FULL_SPAN, FitError, extrapolate
from .schedule import MODES_FOLDER, plan, time_left
from .solves import SolveError, assumed_scatter, duration, solve_in, timing

# A dozen grid sizes and more over a factor of three in cell size, evenly spaced in the logarithm: dense enough to
# see the scatter of the rounding. The worked example's converged solves take about a second each at grid size 1000
# on 15 cores, the whole ladder well under a minute.
DEFAULT_GRIDS = (450, 491, 536, 585, 638, 696, 760, 829, 905, 987, 1077, 1176, 1283, 1400)
# The plain run of the worked example takes about 20 s at grid size 250 and 40 s at 350 on 15 cores, and
# minutes from 500 on.
PLAIN_RUNS_UP_TO = 350

# output.txt prints the capacitance with 5 decimals: a scatter of 1e-5 / sqrt(12) pF is there anyway.
PRINTED_RESOLUTION = 1e-5 / math.sqrt(12)

# A grid size at which a single converged solve is near enough the limit for design work, as the default ladder
# finds it (its trend's distance from the limit and twice its scatter), over the coils studied: the worked example
# (+-0.23 %), it bare (+-0.33 %) and a 6.6 in winding of 1000 turns under a 4 x 18 in toroid (+-0.46 %). A
# coil's own study gives its own figure.
SINGLE_SOLVE_GRID = 1400
SINGLE_SOLVE_WITHIN = "+-0.23 to +-0.46 % of the limit over the coils studied"


class StudyError(SolveError):
    """A study that cannot go on; the message says which grid size and why."""


@dataclass
class ModeLimit:
    """The fine-grid limit of the first mode: its C_eff fitted as the lumped C is, and F1 with it."""
    fit: object  # tcfreq_tools.fit.Extrapolation
    freq: float
    freq_uncertainty: float
    fitted: list  # the modes solves the fit was given, finest last
    warnings: list = field(default_factory=list)

    def final_line(self):
        return (f"first mode extrapolated: C_eff={self.fit.limit:.4f} +- {self.fit.uncertainty:.4f} pF  "
                f"F1={self.freq:.1f} +- {self.freq_uncertainty:.1f} Hz")

    def within_percent(self, solve):
        return 100 * float(self.fit.within(solve.cell_size)) / self.fit.limit

    def single_solve_line(self):
        finest, coarsest = self.fitted[-1], self.fitted[0]
        return (f"a single modes solve at grid size {finest.grid} is within +-{self.within_percent(finest):.2f} % "
                f"of the first mode's limit (at {coarsest.grid}: +-{self.within_percent(coarsest):.2f} %)")


@dataclass
class Study:
    solves: list
    fit: object  # tcfreq_tools.fit.Extrapolation
    freq: float
    freq_uncertainty: float
    unit: str
    fitted: list = field(default_factory=list)  # the solves the fit was given, finest last
    warnings: list = field(default_factory=list)
    mode: object = None  # ModeLimit, where the study solved the modes too

    def final_line(self):
        return (f"extrapolated: C={self.fit.limit:.4f} +- {self.fit.uncertainty:.4f} pF  "
                f"F={self.freq:.1f} +- {self.freq_uncertainty:.1f} Hz")

    def within_percent(self, solve):
        return 100 * float(self.fit.within(solve.cell_size)) / self.fit.limit

    def single_solve_line(self):
        finest, coarsest = self.fitted[-1], self.fitted[0]
        return (f"a single converged solve at grid size {finest.grid} is within "
                f"+-{self.within_percent(finest):.2f} % of the limit (at {coarsest.grid}: "
                f"+-{self.within_percent(coarsest):.2f} %)")

    def set_aside(self):
        return [self.fitted[i] for i in self.fit.set_aside]


def parse_grids(text):
    """A comma-separated list of whole grid sizes, at least three different ones, in rising order; the program
    says which it accepts when it is asked."""
    grids = set()
    for item in text.split(","):
        item = item.strip()
        if not item.isdigit() or not int(item) > 0:
            raise ValueError(f"'{item}' is not a whole grid size")
        grids.add(int(item))
    if len(grids) < 3:
        raise ValueError("the fit needs at least 3 different grid sizes")
    return sorted(grids)


def read_answers(tcfreq, run_dir):
    """The answers of RUN_DIR/input.txt as the program reads them."""
    return answers_of_folder(tcfreq, run_dir)


def solve_job(tcfreq, job, on_terminal=False):
    solve = solve_in(tcfreq, True, job.folder, job.answers, on_terminal=on_terminal)
    if job.plain:
        solve.plain = solve_in(tcfreq, False, os.path.join(job.folder, "plain"), job.answers,
                               on_terminal=on_terminal)
    if job.modes:
        solve.mode = solve_in(tcfreq, False, os.path.join(job.folder, MODES_FOLDER), job.answers, extra=("--modes",),
                              on_terminal=on_terminal)
    return solve


def progress_line(solve, count, total, left):
    wall, ceiling = solve.cells
    line = (f" grid {solve.grid:>6} ({count}/{total}): {wall} x {ceiling} cells, {solve.sweeps} sweeps, "
            f"C={solve.cap_pf:.5f} pF, F={solve.freq:.2f} Hz, {timing(solve)}")
    if solve.mode:
        m = solve.mode
        line += f"; first mode C_eff={m.cap_pf:.5f} pF, F1={m.freq:.2f} Hz, {timing(m)}"
    if solve.same_as:
        line += f"; the same cells as grid size {solve.same_as}, not fitted again"
    if solve.plain:
        s = solve.plain
        line += f"; plain run {s.sweeps} sweeps, C={s.cap_pf:.5f} pF, {timing(s)}"
    if left is not None:
        line += f"; about {duration(left)} to go"
    return line


def fit_text(study, c="C"):
    """The fit in words; study is a Study (C) or its ModeLimit (c: "C_eff")."""
    fit = study.fit
    low, high = fit.orders
    orders = f"order p = {low:g}" if low == high else f"orders p = {low:g} to {high:g}"
    text = (f"{c} = {c}0 + a h^p, {orders}, through {len(study.fitted) - len(fit.set_aside)} grid sizes; scatter "
            f"{100 * fit.measured_jitter / fit.limit:.3f} % at the finest grid")
    aside = [study.fitted[i] for i in fit.set_aside]
    if aside:
        text += ("; set aside as off the trend: "
                 + ", ".join(f"{s.grid} ({100 * (s.cap_pf / float(fit.closest.curve(s.cell_size)) - 1):+.2f} %)"
                             for s in aside))
    return text


def suggested_grids(fitted):
    """Grid sizes that would make the ladder long and wide enough: from its coarsest up to three times as fine
    (or its finest), evenly spaced in the logarithm, those not yet solved."""
    coarsest, finest = min(s.grid for s in fitted), max(s.grid for s in fitted)
    have = {s.grid for s in fitted}
    ladder = np.geomspace(coarsest, max(finest, math.ceil(coarsest * FULL_SPAN)), FULL_LADDER + 2)
    return [g for g in dict.fromkeys(int(round(v)) for v in ladder) if g not in have]


def ladder_warnings(fitted, fit):
    if not fit.short:
        return []
    lacks = []
    if fit.too_few:
        lacks.append(f"{len(fitted) - len(fit.set_aside)} grid sizes of distinct cells where it takes "
                     f"{FULL_LADDER}")
    if fit.narrow:
        lacks.append(f"a factor of {fit.span:.2f} in cell size where it takes {FULL_SPAN:g}")
    return [f"warning: the ladder is too short to measure the scatter of the rounding ({' and '.join(lacks)}); "
            f"the interval is widened to a scatter of {100 * fit.jitter / fit.limit:.2f} % at the finest grid, the "
            "larger of the one measured and the one assumed. Add grid sizes such as "
            + ",".join(map(str, suggested_grids(fitted)))]


def fit_limit(fitted, resolution):
    """The fit of the solves' C (finest last) to the fine-grid limit, and the frequency of the limit with its
    half width: F goes as 1 / sqrt(C) for the coil's inductance, the finest solve's scaled to the limit."""
    try:
        fit = extrapolate([s.cell_size for s in fitted], [s.cap_pf for s in fitted], resolution,
                          assumed_scatter(fitted[-1]))
    except FitError as e:
        raise StudyError(f"the fit: {e}") from None
    finest = fitted[-1]
    frequency = lambda cap: finest.freq * math.sqrt(finest.cap_pf / cap) if cap > 0 else math.inf
    low, high = frequency(fit.limit + fit.uncertainty), frequency(fit.limit - fit.uncertainty)
    return fit, frequency(fit.limit), (high - low) / 2


# The summary gives C_eff with nine significant digits: no rounding to speak of.
MODE_RESOLUTION = 0.0


def run_study(answers, grids, out_dir, tcfreq, plain_runs_up_to=PLAIN_RUNS_UP_TO, say=print, modes=True,
              on_terminal=False):
    jobs = plan(tcfreq, answers, grids, out_dir, plain_runs_up_to, modes)
    solves, by_cells = [], {}
    for i, job in enumerate(jobs):
        solve = solve_job(tcfreq, job, on_terminal)
        key = (solve.cell_size, solve.cells)
        solve.same_as = by_cells.get(key)
        by_cells.setdefault(key, solve.grid)
        solves.append(solve)
        say(progress_line(solve, i + 1, len(jobs), time_left(solves, jobs[i + 1:])))
    fitted = sorted((s for s in solves if s.same_as is None), key=lambda s: -s.cell_size)
    if len(fitted) < 3:
        raise StudyError(f"the fit: the ladder gives only {len(fitted)} distinct cell sizes; it needs at least 3")
    fit, frequency, half_width = fit_limit(fitted, PRINTED_RESOLUTION)
    study = Study(solves, fit, frequency, half_width, answers.length_unit(), fitted, ladder_warnings(fitted, fit))
    if modes:
        # The same ladder, fit and honest interval for the first mode: its own scatter, measured on its solves.
        mode_solves = [s.mode for s in fitted]
        mode_fit, mode_frequency, mode_half_width = fit_limit(mode_solves, MODE_RESOLUTION)
        study.mode = ModeLimit(mode_fit, mode_frequency, mode_half_width, mode_solves,
                               [f"first mode: {w}" for w in ladder_warnings(mode_solves, mode_fit)])
    return study
