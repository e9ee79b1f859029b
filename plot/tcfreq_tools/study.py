"""The convergence study: the same answers solved to convergence at a ladder of grid sizes, one folder each.

Each grid size gets OUT_DIR/grid-N with its input.txt (the answers with the grid size replaced) and every result
file of `tcfreq --converged`, run in that folder, with its run summary (SUMMARY). Every figure of a solve comes from
that summary, as the program made it: its cells and cell size, the capacitance, the frequency, the sweeps. Up to a
grid size where it is cheap, the plain run (tcfreq without the option) is made as well, in grid-N/plain, to show how
far short of its own equations it stops; the fit uses the converged solves only. A folder whose finished solve
matches its answers is reused: after a solve ends well the study writes SOLVE_RECORD beside its files, naming the
command, the checksums of the input.txt it solved and of the output.txt and summary it made, and a later study
takes the folder as it is when all still match.

Two grid sizes may give the program the same cells (it rounds its scale so that the secondary's radius is a whole
number of cells): the second is the same solve again, shown but not fitted twice.
"""

import csv
import hashlib
import math
import os
import re
import subprocess
import time
from dataclasses import dataclass, field

import numpy as np

from .answers import AnswerError, AnswerFile, read_answer_file, with_number
from .fit import FULL_LADDER, FULL_SPAN, FitError, extrapolate
from .results import ResultError, unit_names
from .summary import read_summary

# A dozen grid sizes and more over a factor of three in cell size, evenly spaced in the logarithm: dense enough to
# see the scatter of the rounding. The worked example's converged solves take about a second each at grid size 1000
# on 15 cores, the whole ladder well under a minute.
DEFAULT_GRIDS = (450, 491, 536, 585, 638, 696, 760, 829, 905, 987, 1077, 1176, 1283, 1400)
# The answer the dialogue accepts as a grid size.
SMALLEST_GRID, LARGEST_GRID = 100, 100000
SOLVE_RECORD = "study-solve.txt"
SUMMARY = "summary.json"
# The plain run of the worked example takes about 20 s at grid size 250 and 40 s at 350 on 15 cores, and
# minutes from 500 on.
PLAIN_RUNS_UP_TO = 350

# output.txt prints the capacitance with 5 decimals: a scatter of 1e-5 / sqrt(12) pF is there anyway.
PRINTED_RESOLUTION = 1e-5 / math.sqrt(12)

# What a ladder too short or too narrow to measure its scatter is taken to have, and what the design tools take
# for a single solve: the rounding of the answers to whole cells moves C by about 4 % divided by the secondary's
# radius in cells (the default ladder measures 0.093 % for the worked example turned bare at 41 cells, grid size
# 1400, and 0.077 % for the worked example).
ROUNDING_PER_RADIUS_CELL = 0.04
# A grid size at which a single converged solve is near enough the limit for design work, as the default ladder
# finds it (its trend's distance from the limit and twice its scatter; 987 gives 0.31 % and 0.46 %).
SINGLE_SOLVE_GRID = 1400
SINGLE_SOLVE_WITHIN = "+-0.23 % of the limit for the worked example and +-0.32 % for it bare"


class StudyError(Exception):
    """A study that cannot go on; the message says which grid size and why."""


@dataclass
class Solve:
    grid: int
    folder: str
    cells: tuple  # wall, ceiling
    cell_size: float  # in the user's unit
    sweeps: int
    cap_pf: float
    freq: float
    seconds: float
    reused: bool
    summary: dict
    plain: object = None  # the Solve of the plain run at this grid size, where it was made
    same_as: int = None  # the grid size solved before with the same cells, where there is one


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
    """A comma-separated list of whole grid sizes, at least three different ones, in rising order."""
    grids = set()
    for item in text.split(","):
        item = item.strip()
        if not item.isdigit() or not SMALLEST_GRID <= int(item) <= LARGEST_GRID:
            raise ValueError(f"'{item}' is not a whole grid size from {SMALLEST_GRID} to {LARGEST_GRID}")
        grids.add(int(item))
    if len(grids) < 3:
        raise ValueError("the fit needs at least 3 different grid sizes")
    return sorted(grids)


def answers_for_grid(answers, grid):
    """The answers (bytes of input.txt) with the grid size, the number the first answer line starts with, replaced;
    the comment lines and every other byte stay as they are."""
    file = AnswerFile(answers)
    at = file.answer_lines()
    if not at:
        raise StudyError("input.txt holds no answer line, only comments")
    lines = file.lines()
    lines[at[0]] = with_number(lines[at[0]], grid)
    return b"".join(lines)


def checksum(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def command_text(options):
    return " ".join(["tcfreq"] + options)


def solve_options(converged):
    return (["--converged"] if converged else []) + ["--summary", SUMMARY, "--no-wait"]


RECORDED_FILES = ("input.txt", "output.txt", SUMMARY)


def write_record(folder, options, seconds):
    with open(os.path.join(folder, SOLVE_RECORD), "w") as f:
        f.write(f"solved by {command_text(options)} in {seconds:.2f} s\n")
        for name in RECORDED_FILES:
            f.write(f"{name} {checksum(os.path.join(folder, name))}\n")


def recorded_seconds(folder, options, answers):
    """The time of the folder's finished solve if the same command solved these answers and its output.txt and
    summary are as it left them."""
    try:
        with open(os.path.join(folder, SOLVE_RECORD)) as f:
            lines = f.read().splitlines()
        with open(os.path.join(folder, "input.txt"), "rb") as f:
            if f.read() != answers:
                return None
        said = re.fullmatch(r"solved by (.*) in (\S+) s", lines[0])
        if not said or said.group(1) != command_text(options):
            return None
        if lines[1:] != [f"{name} {checksum(os.path.join(folder, name))}" for name in RECORDED_FILES]:
            return None
        return float(said.group(2))
    except (OSError, ValueError, IndexError):
        return None


def tcfreq_message(grid, options, done):
    """What tcfreq said about its failure: its own message, and the console line it points to."""
    err = done.stderr.decode(errors="replace").strip().splitlines()
    out = [line.strip() for line in done.stdout.decode(errors="replace").splitlines() if line.strip()]
    status = (f"exit status {done.returncode}" if done.returncode >= 0 else f"signal {-done.returncode}")
    said = next((line for line in reversed(err) if line.startswith("tcfreq:")), err[-1] if err else "")
    text = f"grid size {grid}: {command_text(options)} failed ({status})"
    if said:
        text += f": {said}"
    if out and (not said or "above" in said):
        text += f" [its last console line: {out[-1]}]"
    return text


def run_solve(tcfreq, options, folder, grid):
    started = time.monotonic()
    try:
        # --no-wait ends the run without its final prompt; a new session without a terminal as well.
        done = subprocess.run([tcfreq] + options, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                              start_new_session=True)
    except OSError as e:
        raise StudyError(f"grid size {grid}: cannot run {tcfreq}: {e.strerror}") from None
    if done.returncode != 0:
        raise StudyError(tcfreq_message(grid, options, done))
    return time.monotonic() - started


def number(summary, path, key):
    value = summary.get(key)
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise ResultError(f"{path}: '{key}' is {value!r}, not a finite number")
    return value


def read_solve(folder, grid, seconds, reused):
    path = os.path.join(folder, SUMMARY)
    try:
        summary = read_summary(path)
        cells = summary.get("cells") or {}
        wall, ceiling = number(cells, path, "wall"), number(cells, path, "ceiling")
        cap = number(summary, path, "C_pF")
        solve = Solve(grid, folder, (int(wall), int(ceiling)), number(summary, path, "cell_size"),
                      int(number(summary, path, "sweeps")), cap, number(summary, path, "F_Hz"), seconds, reused,
                      summary)
    except ResultError as e:
        raise StudyError(f"grid size {grid}: {e}") from None
    if not cap > 0:
        raise StudyError(f"grid size {grid}: {path}: the capacitance {cap:g} pF cannot be fitted")
    return solve


def prepare(folder, answers, grid):
    try:
        os.makedirs(folder, exist_ok=True)
        for name in (SOLVE_RECORD, SUMMARY):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        with open(os.path.join(folder, "input.txt"), "wb") as f:
            f.write(answers)
    except OSError as e:
        raise StudyError(f"grid size {grid}: cannot prepare {folder}: {e.strerror}") from None


def solve_in(tcfreq, converged, folder, answers, grid):
    """The solve of these answers in this folder: the finished one if it matches, else a new one."""
    options = solve_options(converged)
    seconds = recorded_seconds(folder, options, answers)
    if seconds is not None:
        return read_solve(folder, grid, seconds, True)
    prepare(folder, answers, grid)
    seconds = run_solve(tcfreq, options, folder, grid)
    solve = read_solve(folder, grid, seconds, False)
    write_record(folder, options, seconds)
    return solve


@dataclass
class Job:
    """One grid size of the ladder: where it is solved and what is already there."""
    grid: int
    folder: str
    answers: bytes
    plain: bool
    reusable: bool
    plain_reusable: bool


def plan(answers_text, grids, out_dir, plain_runs_up_to):
    jobs = []
    for grid in grids:
        folder = os.path.join(out_dir, f"grid-{grid}")
        answers = answers_for_grid(answers_text, grid)
        plain = grid <= plain_runs_up_to
        jobs.append(Job(grid, folder, answers, plain,
                        recorded_seconds(folder, solve_options(True), answers) is not None,
                        plain and recorded_seconds(os.path.join(folder, "plain"), solve_options(False),
                                                   answers) is not None))
    return jobs


def solve_job(tcfreq, job):
    solve = solve_in(tcfreq, True, job.folder, job.answers, job.grid)
    if job.plain:
        solve.plain = solve_in(tcfreq, False, os.path.join(job.folder, "plain"), job.answers, job.grid)
    return solve


def scaled_time(timed, grid):
    """Seconds a solve at this grid size will take, from the solves timed so far: the cells grow as N^2 and the
    sweeps about as N, but the start of a process and its threads weigh on the small ones and a loaded machine
    makes every time wander, so the growth is a straight line through all of them in the logarithms (between N^1
    and N^3; N^2.5 while only one grid size is timed)."""
    n = np.log([s.grid for s in timed])
    t = np.log([max(s.seconds, 1e-3) for s in timed])
    exponent = 2.5
    if np.ptp(n) > 0:
        exponent = float(np.clip(np.polyfit(n, t, 1)[0], 1.0, 3.0))
    return float(np.exp(np.mean(t) + exponent * (math.log(grid) - np.mean(n))))


def time_left(solves, remaining):
    """Seconds the solves still to run will take; None where nothing is timed yet or nothing is left to run."""
    converged = [s for s in solves if s.seconds > 0]
    plain = [s.plain for s in solves if s.plain and s.plain.seconds > 0]
    runs = [j.grid for j in remaining if not j.reusable]
    plain_runs = [j.grid for j in remaining if j.plain and not j.plain_reusable]
    if not converged or not (runs or plain_runs):
        return None
    left = sum(scaled_time(converged, n) for n in runs)
    if plain_runs and plain:
        left += sum(scaled_time(plain, n) for n in plain_runs)
    return left


def duration(seconds):
    if seconds < 60:
        return f"{seconds:.1f} s"
    minutes, rest = divmod(round(seconds), 60)
    return f"{minutes} min {rest:02d} s"


def timing(solve):
    return f"reused (solved in {duration(solve.seconds)})" if solve.reused else duration(solve.seconds)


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


def read_answers(run_dir):
    """The bytes of RUN_DIR/input.txt, checked to hold an answer line."""
    try:
        answers = read_answer_file(os.path.join(run_dir, "input.txt")).data
    except AnswerError as e:
        raise StudyError(f"{e}; the study solves the answers of input.txt") from None
    answers_for_grid(answers, SMALLEST_GRID)
    return answers


def assumed_scatter(solve):
    """The scatter of the rounding that a ladder too short to measure it is taken to have at this solve, pF."""
    diameter = solve.summary.get("answers", {}).get("secondary-diameter")
    if not isinstance(diameter, (int, float)) or not diameter > 0:
        return 0.0
    return ROUNDING_PER_RADIUS_CELL * solve.cap_pf / (diameter / 2 / solve.cell_size)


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


def run_study(answers_text, grids, out_dir, tcfreq, plain_runs_up_to=PLAIN_RUNS_UP_TO, say=print):
    jobs = plan(answers_text, grids, out_dir, plain_runs_up_to)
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
    return Study(solves, fit, frequency(fit.limit), (high - low) / 2, unit_names(finest.summary.get("unit"))[0],
                 fitted, ladder_warnings(fitted, fit))


def write_csv(path, study):
    unit = study.unit
    aside = {s.grid for s in study.set_aside()}
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["grid_size", f"cell_size_{unit}", "wall_cells", "ceiling_cells", "sweeps", "C_pF",
                      "C_uncertainty_pF", "F_Hz", "F_uncertainty_Hz", "seconds", "reused", "fitted",
                      "single_solve_within_percent", "C_plain_run_pF"])
        for s in study.solves:
            fitted = ("same cells as " + str(s.same_as) if s.same_as else
                      "set aside" if s.grid in aside else "yes")
            out.writerow([s.grid, f"{s.cell_size:.8g}", *s.cells, s.sweeps, f"{s.cap_pf:.5f}", "",
                          f"{s.freq:.2f}", "", f"{s.seconds:.2f}", "yes" if s.reused else "no", fitted,
                          f"{study.within_percent(s):.3f}", f"{s.plain.cap_pf:.5f}" if s.plain else ""])
        out.writerow(["extrapolated", "0", "", "", "", f"{study.fit.limit:.4f}", f"{study.fit.uncertainty:.4f}",
                      f"{study.freq:.1f}", f"{study.freq_uncertainty:.1f}", "", "", "", "", ""])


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


def draw_picture(path, study):
    from matplotlib.figure import Figure
    fig = Figure(figsize=(10, 7), dpi=100, layout="constrained")
    ax = fig.add_subplot()
    fit = study.fit
    h = np.array([s.cell_size for s in study.fitted])
    c = np.array([s.cap_pf for s in study.fitted])
    span = np.linspace(0, h.max() * 1.05, 300)
    low, high = fit.band(span)
    ax.fill_between(span, low, high, color="tab:blue", alpha=0.18, linewidth=0,
                    label="range of the kept fits (95 %)", gid="band")
    ax.plot(span, fit.closest.curve(span), color="tab:blue", linewidth=1.2,
            label=f"closest fit, C = C0 + a h^{fit.closest.order:g}", gid="fit")
    single = fit.within(span)
    ax.plot(span, fit.limit + single, color="tab:blue", linewidth=0.8, linestyle=":", gid="single",
            label="where a single solve lies: trend and twice the scatter")
    ax.plot(span, fit.limit - single, color="tab:blue", linewidth=0.8, linestyle=":")
    kept = np.ones(h.size, dtype=bool)
    kept[fit.set_aside] = False
    ax.plot(h[kept], c[kept], linestyle="none", marker="o", color="black", label="converged solves", gid="solves")
    if not kept.all():
        ax.plot(h[~kept], c[~kept], linestyle="none", marker="x", color="tab:red", markersize=8,
                label="set aside as off the trend", gid="set-aside")
    plain = [s for s in study.solves if s.plain]
    if plain:
        ax.plot([s.cell_size for s in plain], [s.plain.cap_pf for s in plain], linestyle="none",
                marker="o", markerfacecolor="none", color="grey", label="plain runs (not fitted)",
                gid="plain")
    for s in study.fitted:
        ax.annotate(str(s.grid), (s.cell_size, s.cap_pf), textcoords="offset points", xytext=(5, 5), fontsize=8)
    ax.errorbar([0], [fit.limit], yerr=[fit.uncertainty], marker="D", color="tab:red", capsize=6,
                linestyle="none", label="extrapolated: the middle of the range, and its half width",
                gid="extrapolated")
    ax.set_xlim(left=-h.max() * 0.03)
    ax.set_xlabel(f"cell size ({study.unit})")
    ax.set_ylabel("capacitance (pF)")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best", fontsize=9)
    ax.set_title(f"{study.final_line()}\n{study.single_solve_line()}", fontsize=11)
    fig.savefig(path, dpi=100)
