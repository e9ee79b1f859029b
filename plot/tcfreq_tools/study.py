"""The convergence study: the same answers solved to convergence at a ladder of grid sizes, one folder each.

Each grid size gets OUT_DIR/grid-N with its input.txt (the answers with the grid size replaced) and every result
file of `tcfreq --converged`, run in that folder. Up to a grid size where it is cheap, the plain run (tcfreq
without the option) is made as well, in grid-N/plain, to show how far short of its own equations it stops;
the fit uses the converged solves only. A folder whose finished solve matches its answers is reused: after a solve
ends well the study writes SOLVE_RECORD beside its files, naming the command, the checksums of the input.txt it
solved and of the output.txt it made, and a later study takes the folder as it is when all still match.
"""

import csv
import hashlib
import math
import os
import re
import subprocess
import time
from dataclasses import dataclass

import numpy as np

from tcfreq_tools.fit import FitError, extrapolate
from tcfreq_tools.results import PlotError, pass_lines, read_run_file

DEFAULT_GRIDS = (250, 350, 500, 700, 1000, 1400)
# The answer the dialogue accepts as a grid size.
SMALLEST_GRID, LARGEST_GRID = 100, 100000
SOLVE_RECORD = "study-solve.txt"
# The plain run of the worked example takes about 20 s at grid size 250 and 40 s at 350 on 15 cores, and
# minutes from 500 on.
PLAIN_RUNS_UP_TO = 350

# The program's own constants of the frequency: its pi, and the inductance factor of a bare coil's winding.
PI = float(np.float32(3.1415927))
BARE_LFAC = float(np.float32(0.93213552))

# output.txt prints the capacitance with 5 decimals: a scatter of 1e-5 / sqrt(12) pF is there anyway.
PRINTED_RESOLUTION = 1e-5 / math.sqrt(12)

HEADER_VALUE = re.compile(r"^ (.*\S) ?= (\S+)\s*$")


class StudyError(Exception):
    """A study that cannot go on; the message says which grid size and why."""


@dataclass
class Coil:
    """What the frequency and the cell size need from the header of output.txt."""
    grid_size: float
    inches_per_unit: float
    bare: bool
    ceiling: float
    wall: float
    secondary_diameter: float
    inductance_mh: float

    def cells_per_unit(self):
        """The program's own scale: the room's cells multiply to the grid size squared, then the scale drops so
        that the secondary's radius is a whole number of cells. Answers are 32-bit floats."""
        f = lambda v: float(np.float32(v))
        acc, ceiling, wall, diameter = f(self.grid_size), f(self.ceiling), f(self.wall), f(self.secondary_diameter)
        first = math.sqrt(acc * acc / ceiling / wall)
        radius = diameter * first / 2
        if not radius >= 1:
            raise StudyError(f"the secondary's radius is {radius:.3f} cells at grid size {self.grid_size:g}")
        return math.floor(radius) * first / radius

    def cells(self):
        acf = self.cells_per_unit()
        return (math.floor(acf * float(np.float32(self.wall)) + 0.5),
                math.floor(acf * float(np.float32(self.ceiling)) + 0.5))

    def frequency(self, cap_pf):
        """The program's formula, F = 1 / (2 pi sqrt(Lfac L C)), with its 32-bit pi, Lfac and L."""
        lfac = BARE_LFAC if self.bare else 1.0
        inductance = float(np.float32(float(np.float32(self.inductance_mh)) / 1000))
        if cap_pf <= 0:
            return 0.0
        return 1 / (2 * PI * math.sqrt(lfac * inductance * cap_pf * 1e-12))


HEADER_FIELDS = {"Grid Size": "grid_size", "Scale Multiplier": "inches_per_unit", "Ceiling Distance": "ceiling",
                 "Wall Distance": "wall", "Secondary Diameter": "secondary_diameter",
                 "Secondary Inductance (mH)": "inductance_mh"}


def read_coil(path):
    with open(path, encoding="ascii", errors="replace") as f:
        lines = f.read().splitlines()
    values, bare = {}, None
    for line in lines:
        if line.startswith(" Pass "):
            break
        if line.strip() in ("Bare Coil", "Terminated Coil"):
            bare = line.strip() == "Bare Coil"
        m = HEADER_VALUE.match(line)
        if m and m.group(1) in HEADER_FIELDS:
            try:
                values[HEADER_FIELDS[m.group(1)]] = float(m.group(2))
            except ValueError:
                raise StudyError(f"{path}: '{m.group(2)}' in the line of the {m.group(1)} is not a number") from None
    missing = [label for label, field in HEADER_FIELDS.items() if field not in values]
    if missing or bare is None:
        raise StudyError(f"{path}: the header lacks the line of the {(missing or ['coil kind'])[0]}")
    return Coil(bare=bare, **values)


@dataclass
class Solve:
    grid: int
    folder: str
    coil: Coil
    sweeps: int
    cap_pf: float
    freq: float
    seconds: float
    reused: bool
    plain: object = None  # the Solve of the plain run at this grid size, where it was made

    @property
    def cell_size(self):
        """In the user's unit."""
        return 1 / self.coil.cells_per_unit()


@dataclass
class Study:
    solves: list
    fit: object  # tcfreq_tools.fit.Extrapolation
    freq: float
    freq_uncertainty: float
    unit: str

    def final_line(self):
        return (f"extrapolated: C={self.fit.limit:.4f} +- {self.fit.uncertainty:.4f} pF  "
                f"F={self.freq:.1f} +- {self.freq_uncertainty:.1f} Hz")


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
    """The answers (bytes of input.txt) with the first answer line, the grid size, replaced; the comment lines and
    every other byte stay as they are."""
    lines = answers.splitlines(keepends=True)
    for i, line in enumerate(lines):
        if not line.startswith(b"*"):
            lines[i] = str(grid).encode() + (line[len(line.rstrip(b"\r\n")):] or b"\n")
            return b"".join(lines)
    raise StudyError("input.txt holds no answer line, only comments")


def checksum(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def command_text(options):
    return " ".join(["tcfreq"] + options)


def write_record(folder, options, seconds):
    with open(os.path.join(folder, SOLVE_RECORD), "w") as f:
        f.write(f"solved by {command_text(options)} in {seconds:.2f} s\n"
                f"input.txt {checksum(os.path.join(folder, 'input.txt'))}\n"
                f"output.txt {checksum(os.path.join(folder, 'output.txt'))}\n")


def recorded_seconds(folder, options, answers):
    """The time of the folder's finished solve if the same command solved these answers and its output.txt is as
    it left it."""
    try:
        with open(os.path.join(folder, SOLVE_RECORD)) as f:
            lines = f.read().splitlines()
        with open(os.path.join(folder, "input.txt"), "rb") as f:
            if f.read() != answers:
                return None
        said = re.fullmatch(r"solved by (.*) in (\S+) s", lines[0])
        if not said or said.group(1) != command_text(options):
            return None
        if lines[1:3] != [f"input.txt {checksum(os.path.join(folder, 'input.txt'))}",
                          f"output.txt {checksum(os.path.join(folder, 'output.txt'))}"]:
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
        # A new session has no controlling terminal, so the final prompt of the run ends at once.
        done = subprocess.run([tcfreq] + options, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                              start_new_session=True)
    except OSError as e:
        raise StudyError(f"grid size {grid}: cannot run {tcfreq}: {e.strerror}") from None
    if done.returncode != 0:
        raise StudyError(tcfreq_message(grid, options, done))
    return time.monotonic() - started


def read_solve(folder, grid, seconds, reused):
    path = os.path.join(folder, "output.txt")
    try:
        last = pass_lines(read_run_file(path))[-1]
        coil = read_coil(path)
    except (PlotError, OSError) as e:
        raise StudyError(f"grid size {grid}: {e}") from None
    if not (math.isfinite(last.cap_pf) and last.cap_pf > 0):
        raise StudyError(f"grid size {grid}: {path} line {last.line_no}: the capacitance {last.cap_pf:g} pF "
                         "cannot be fitted")
    return Solve(grid, folder, coil, last.sweeps, last.cap_pf, last.freq, seconds, reused)


def solve_in(tcfreq, options, folder, answers, grid):
    """The solve of these answers in this folder: the finished one if it matches, else a new one."""
    seconds = recorded_seconds(folder, options, answers)
    if seconds is not None:
        return read_solve(folder, grid, seconds, True)
    try:
        os.makedirs(folder, exist_ok=True)
        record = os.path.join(folder, SOLVE_RECORD)
        if os.path.exists(record):
            os.remove(record)
        with open(os.path.join(folder, "input.txt"), "wb") as f:
            f.write(answers)
    except OSError as e:
        raise StudyError(f"grid size {grid}: cannot prepare {folder}: {e.strerror}") from None
    seconds = run_solve(tcfreq, options, folder, grid)
    solve = read_solve(folder, grid, seconds, False)
    write_record(folder, options, seconds)
    return solve


def solve_grid(tcfreq, answers_text, out_dir, grid, plain_runs_up_to):
    folder = os.path.join(out_dir, f"grid-{grid}")
    answers = answers_for_grid(answers_text, grid)
    solve = solve_in(tcfreq, ["--converged"], folder, answers, grid)
    if grid <= plain_runs_up_to:
        solve.plain = solve_in(tcfreq, [], os.path.join(folder, "plain"), answers, grid)
    return solve


def time_left(solves, remaining, plain_runs_up_to):
    """Seconds the remaining grid sizes will take, scaled from the finest solves timed so far: the cells grow as
    N^2, and the sweeps of the over-relaxed converged solve as N (the plain run's grow about alike)."""
    def scaled(timed, n, exponent):
        last = max(timed, key=lambda s: s.grid)
        return last.seconds * (n / last.grid) ** exponent

    converged = [s for s in solves if s.seconds > 0]
    plain = [s.plain for s in solves if s.plain and s.plain.seconds > 0]
    if not converged:
        return None
    left = sum(scaled(converged, n, 3) for n in remaining)
    if plain:
        left += sum(scaled(plain, n, 3) for n in remaining if n <= plain_runs_up_to)
    return left


def duration(seconds):
    if seconds < 60:
        return f"{seconds:.1f} s"
    minutes, rest = divmod(round(seconds), 60)
    return f"{minutes} min {rest:02d} s"


def timing(solve):
    return f"reused (solved in {duration(solve.seconds)})" if solve.reused else duration(solve.seconds)


def progress_line(solve, left):
    wall, ceiling = solve.coil.cells()
    line = (f" grid {solve.grid:>6}: {wall} x {ceiling} cells, {solve.sweeps} sweeps, C={solve.cap_pf:.5f} pF, "
            f"F={solve.freq:.2f} Hz, {timing(solve)}")
    if solve.plain:
        s = solve.plain
        line += f"; plain run {s.sweeps} sweeps, C={s.cap_pf:.5f} pF, {timing(s)}"
    if left:
        line += f"; about {duration(left)} to go"
    return line


def unit_of(solves):
    inches = solves[-1].coil.inches_per_unit
    for value, name in ((0.0393700787402, "mm"), (0.393700787402, "cm"), (1.0, "in"), (12.0, "ft"),
                        (39.3700787402, "m")):
        if math.isclose(inches, value, rel_tol=1e-5):
            return name
    return "unit"


def read_answers(run_dir):
    """The bytes of RUN_DIR/input.txt, checked to hold an answer line."""
    source = os.path.join(run_dir, "input.txt")
    try:
        with open(source, "rb") as f:
            answers = f.read()
    except FileNotFoundError:
        raise StudyError(f"{source}: no such file; the study solves the answers of input.txt") from None
    except OSError as e:
        raise StudyError(f"{source}: cannot read it: {e.strerror}") from None
    answers_for_grid(answers, SMALLEST_GRID)
    return answers


def run_study(answers_text, grids, out_dir, tcfreq, plain_runs_up_to=PLAIN_RUNS_UP_TO, say=print):
    solves = []
    for i, grid in enumerate(grids):
        solves.append(solve_grid(tcfreq, answers_text, out_dir, grid, plain_runs_up_to))
        say(progress_line(solves[-1], time_left(solves, grids[i + 1:], plain_runs_up_to)))
    try:
        fit = extrapolate([s.cell_size for s in solves], [s.cap_pf for s in solves], PRINTED_RESOLUTION)
    except FitError as e:
        raise StudyError(f"the fit: {e}") from None
    coil = solves[-1].coil
    freq = coil.frequency(fit.limit)
    # The frequency falls as C rises: half the spread of F over the interval of C.
    low = coil.frequency(fit.limit + fit.uncertainty)
    high = coil.frequency(fit.limit - fit.uncertainty) if fit.limit > fit.uncertainty else math.inf
    return Study(solves, fit, freq, (high - low) / 2, unit_of(solves))


def write_csv(path, study):
    unit = study.unit
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["grid_size", f"cell_size_{unit}", "wall_cells", "ceiling_cells", "sweeps", "C_pF",
                      "C_uncertainty_pF", "F_Hz", "F_uncertainty_Hz", "seconds", "reused", "C_plain_run_pF"])
        for s in study.solves:
            wall, ceiling = s.coil.cells()
            out.writerow([s.grid, f"{s.cell_size:.8g}", wall, ceiling, s.sweeps, f"{s.cap_pf:.5f}", "",
                          f"{s.freq:.2f}", "", f"{s.seconds:.2f}", "yes" if s.reused else "no",
                          f"{s.plain.cap_pf:.5f}" if s.plain else ""])
        out.writerow(["extrapolated", "0", "", "", "", f"{study.fit.limit:.4f}", f"{study.fit.uncertainty:.4f}",
                      f"{study.freq:.1f}", f"{study.freq_uncertainty:.1f}", "", "", ""])


def orders_text(fit):
    low, high = fit.orders
    if math.isnan(low):
        return "C0 + a h + b h^2"
    if low == high:
        return f"order p = {low:g}"
    return f"orders p = {low:g} to {high:g}"


def fit_formula(fit):
    return "C = C0 + a h + b h^2" if math.isnan(fit.order) else f"C = C0 + a h^{fit.order:g}"


def draw_picture(path, study):
    from matplotlib.figure import Figure
    fig = Figure(figsize=(10, 7), dpi=100, layout="constrained")
    ax = fig.add_subplot()
    fit = study.fit
    h = np.array([s.cell_size for s in study.solves])
    c = np.array([s.cap_pf for s in study.solves])
    span = np.linspace(0, h.max() * 1.05, 300)
    low, high = fit.band(span)
    ax.fill_between(span, low, high, color="tab:blue", alpha=0.18, linewidth=0,
                    label="range of the kept fits (95 %)", gid="band")
    ax.plot(span, fit.closest.curve(span), color="tab:blue", linewidth=1.2,
            label=f"closest fit, {fit_formula(fit.closest)}", gid="fit")
    ax.plot(h, c, linestyle="none", marker="o", color="black", label="converged solves", gid="solves")
    plain = [s for s in study.solves if s.plain]
    if plain:
        ax.plot([s.cell_size for s in plain], [s.plain.cap_pf for s in plain], linestyle="none",
                marker="o", markerfacecolor="none", color="grey", label="plain runs (not fitted)",
                gid="plain")
    for s in study.solves:
        ax.annotate(str(s.grid), (s.cell_size, s.cap_pf), textcoords="offset points", xytext=(5, 5), fontsize=8)
    ax.errorbar([0], [fit.limit], yerr=[fit.uncertainty], marker="D", color="tab:red", capsize=6,
                linestyle="none", label="extrapolated: the middle of the range, and its half width",
                gid="extrapolated")
    ax.set_xlim(left=-h.max() * 0.03)
    ax.set_xlabel(f"cell size ({study.unit})")
    ax.set_ylabel("capacitance (pF)")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best")
    ax.set_title(f"{study.final_line()}\n{orders_text(fit)}, scatter {fit.jitter:.4f} pF at the finest grid",
                 fontsize=11)
    fig.savefig(path, dpi=100)
