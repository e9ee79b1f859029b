"""The convergence study: the same answers solved to convergence at a ladder of grid sizes, one folder each, and
the fit of their capacitances to the limit of an infinitely fine grid.

Each grid size gets OUT_DIR/grid-N with the answers' plain input.txt (the grid size replaced) and every result file
of `tcfreq --converged`, run in that folder, with its run summary (solves). Up to a grid size where it is cheap, the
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
from .schedule import plan, time_left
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
# finds it (its trend's distance from the limit and twice its scatter; 987 gives 0.31 % and 0.46 %).
SINGLE_SOLVE_GRID = 1400
SINGLE_SOLVE_WITHIN = "+-0.23 % of the limit for the worked example and +-0.33 % for it bare"


class StudyError(SolveError):
    """A study that cannot go on; the message says which grid size and why."""


@dataclass
class Study:
    solves: list
    fit: object  # tcfreq_tools.fit.Extrapolation
    freq: float
    freq_uncertainty: float
    unit: str
    fitted: list = field(default_factory=list)  # the solves the fit was given, finest last
    warnings: list = field(default_factory=list)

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


def solve_job(tcfreq, job):
    solve = solve_in(tcfreq, True, job.folder, job.answers)
    if job.plain:
        solve.plain = solve_in(tcfreq, False, os.path.join(job.folder, "plain"), job.answers)
    return solve


def progress_line(solve, count, total, left):
    wall, ceiling = solve.cells
    line = (f" grid {solve.grid:>6} ({count}/{total}): {wall} x {ceiling} cells, {solve.sweeps} sweeps, "
            f"C={solve.cap_pf:.5f} pF, F={solve.freq:.2f} Hz, {timing(solve)}")
    if solve.same_as:
        line += f"; the same cells as grid size {solve.same_as}, not fitted again"
    if solve.plain:
        s = solve.plain
        line += f"; plain run {s.sweeps} sweeps, C={s.cap_pf:.5f} pF, {timing(s)}"
    if left is not None:
        line += f"; about {duration(left)} to go"
    return line


def fit_text(study):
    fit = study.fit
    low, high = fit.orders
    orders = f"order p = {low:g}" if low == high else f"orders p = {low:g} to {high:g}"
    text = (f"C = C0 + a h^p, {orders}, through {len(study.fitted) - len(fit.set_aside)} grid sizes; scatter "
            f"{100 * fit.measured_jitter / fit.limit:.3f} % at the finest grid")
    aside = study.set_aside()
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


def run_study(answers, grids, out_dir, tcfreq, plain_runs_up_to=PLAIN_RUNS_UP_TO, say=print):
    jobs = plan(tcfreq, answers, grids, out_dir, plain_runs_up_to)
    solves, by_cells = [], {}
    for i, job in enumerate(jobs):
        solve = solve_job(tcfreq, job)
        key = (solve.cell_size, solve.cells)
        solve.same_as = by_cells.get(key)
        by_cells.setdefault(key, solve.grid)
        solves.append(solve)
        say(progress_line(solve, i + 1, len(jobs), time_left(solves, jobs[i + 1:])))
    fitted = sorted((s for s in solves if s.same_as is None), key=lambda s: -s.cell_size)
    if len(fitted) < 3:
        raise StudyError(f"the fit: the ladder gives only {len(fitted)} distinct cell sizes; it needs at least 3")
    try:
        fit = extrapolate([s.cell_size for s in fitted], [s.cap_pf for s in fitted], PRINTED_RESOLUTION,
                          assumed_scatter(fitted[-1]))
    except FitError as e:
        raise StudyError(f"the fit: {e}") from None
    # The frequency goes as 1 / sqrt(C) for the coil's inductance: the finest solve's, scaled to the limit.
    finest = fitted[-1]
    frequency = lambda cap: finest.freq * math.sqrt(finest.cap_pf / cap) if cap > 0 else math.inf
    low, high = frequency(fit.limit + fit.uncertainty), frequency(fit.limit - fit.uncertainty)
    return Study(solves, fit, frequency(fit.limit), (high - low) / 2, answers.length_unit(), fitted,
                 ladder_warnings(fitted, fit))
