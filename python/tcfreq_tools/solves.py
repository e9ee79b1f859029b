"""One solve of a set of answers in a folder of its own: `tcfreq [--converged] [EXTRA] --summary summary.json --no-wait`
run there on the answers' plain input.txt, once the program has checked that file (tcfreq --answers), and read back
from its summary; a finished solve of the same answers is reused (solve_record).

Every figure of a solve comes from its summary, as the program made it: its cells and cell size, the capacitance,
the frequency, the sweeps. A modes solve (--modes) gives its first mode for them: C_eff and its frequency.
"""

import math
import os
import subprocess
import sys
import threading
import time
from dataclasses import dataclass

from .answers import checked, read_record, refusal_message
from .results import ResultError
from .solve_record import SOLVE_RECORD, command_text, recorded_seconds, write_record
from .summary import first_mode, read_summary

SUMMARY = "summary.json"
RECORDED_FILES = ("input.txt", "output.txt", SUMMARY)

# The scatter a single converged solve is taken to have about the fine-grid limit: the rounding of the answers to
# whole cells moves C by about 4 % divided by the secondary's radius in cells (the default ladder of the study
# measures 0.093 % for the worked example turned bare at 41 cells, grid size 1400, and 0.077 % for the worked
# example).
ROUNDING_PER_RADIUS_CELL = 0.04


class SolveError(Exception):
    """A solve that cannot be made or read; the message says which grid size and why."""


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
    mode: object = None  # the Solve of the modes run (its first mode's figures) at this grid size, where made
    same_as: int = None  # the grid size solved before with the same cells, where there is one


def solve_options(converged, extra=()):
    """The program's options of a solve; extra ones (--breakout, --modes) after --converged."""
    return (["--converged"] if converged else []) + list(extra) + ["--summary", SUMMARY, "--no-wait"]


def is_reusable(folder, converged, answers, extra=()):
    return recorded_seconds(folder, solve_options(converged, extra), answers.plain(), RECORDED_FILES) is not None


def tcfreq_message(grid, options, done, folder):
    """What tcfreq says of its failure: the refusal it writes into the summary it was to write, where it did."""
    status = f"exit status {done.returncode}" if done.returncode >= 0 else f"signal {-done.returncode}"
    text = f"grid size {grid}: {command_text(options)} failed ({status})"
    try:
        record = read_record(os.path.join(folder, SUMMARY), "tcfreq")
    except ResultError:
        record = None
    refusal = record.get("refusal") if record else None
    return text + (f": {refusal_message(refusal)}" if isinstance(refusal, dict) else ": it wrote no summary")


def run_on_terminal(command, folder):
    """Runs the program with its standard error on a terminal of its own (a pseudo-terminal), so that it shows
    its progress as it does to a person, and passes what it writes there on to ours; returns what subprocess.run
    would, its standard error with the terminal's line ends undone."""
    master, slave = os.openpty()
    try:
        process = subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=slave, start_new_session=True)
    finally:
        os.close(slave)
    said, out = [], []
    reader = threading.Thread(target=lambda: out.append(process.stdout.read()), daemon=True)
    reader.start()
    try:
        while True:
            try:
                data = os.read(master, 4096)
            except OSError:  # the program has closed its terminal
                break
            if not data:
                break
            said.append(data)
            sys.stderr.buffer.write(data)
            sys.stderr.buffer.flush()
        reader.join()
        process.wait()
    except BaseException:
        process.kill()
        process.wait()
        raise
    finally:
        os.close(master)
        # Whatever progress line the program left is cleared for the tool's own lines.
        sys.stderr.write("\r\x1b[K")
        sys.stderr.flush()
    return subprocess.CompletedProcess(command, process.returncode, b"".join(out),
                                       b"".join(said).replace(b"\r\n", b"\n"))


def run_solve(tcfreq, options, folder, grid, on_terminal=False):
    """Runs one solve; on_terminal, with the program's progress shown on standard error (a terminal)."""
    started = time.monotonic()
    command = [tcfreq] + options
    try:
        if on_terminal:
            done = run_on_terminal(command, folder)
        else:
            # --no-wait ends the run without its final prompt; a new session without a terminal as well.
            done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                                  start_new_session=True)
    except OSError as e:
        raise SolveError(f"grid size {grid}: cannot run {tcfreq}: {e.strerror}") from None
    if done.returncode != 0:
        raise SolveError(tcfreq_message(grid, options, done, folder))
    return time.monotonic() - started


def number(summary, path, key):
    value = summary.get(key)
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise ResultError(f"{path}: '{key}' is {value!r}, not a finite number")
    return value


def read_solve(folder, grid, seconds, reused, modes=False):
    path = os.path.join(folder, SUMMARY)
    try:
        summary = read_summary(path)
        cells = summary.get("cells") or {}
        wall, ceiling = number(cells, path, "wall"), number(cells, path, "ceiling")
        cap, freq = first_mode(summary, path) if modes else (number(summary, path, "C_pF"),
                                                             number(summary, path, "F_Hz"))
        solve = Solve(grid, folder, (int(wall), int(ceiling)), number(summary, path, f"cell_size_{summary.get('length_unit')}"),
                      int(number(summary, path, "sweeps")), cap, freq, seconds, reused, summary)
    except ResultError as e:
        raise SolveError(f"grid size {grid}: {e}") from None
    if not cap > 0:
        raise SolveError(f"grid size {grid}: {path}: the capacitance {cap:g} pF cannot be fitted")
    return solve


def prepare(folder, grid):
    try:
        os.makedirs(folder, exist_ok=True)
        for name in (SOLVE_RECORD, SUMMARY):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
    except OSError as e:
        raise SolveError(f"grid size {grid}: cannot prepare {folder}: {e.strerror}") from None


def solve_in(tcfreq, converged, folder, answers, label=None, extra=(), on_terminal=False):
    """The solve of these answers (answers.Answers) in this folder: the finished one if it matches, else a new one
    of their plain input.txt, once the program has accepted it as it stands. A solve with --modes gives the first
    mode's figures (C_eff and its frequency) for C and F. on_terminal: the program's progress is shown."""
    options = solve_options(converged, extra)
    grid = int(answers.value("grid-size"))
    data = answers.plain()
    seconds = recorded_seconds(folder, options, data, RECORDED_FILES)
    if seconds is not None:
        return read_solve(folder, grid, seconds, True, "--modes" in extra)
    prepare(folder, grid)
    checked(tcfreq, answers, folder, label or f"grid size {grid}")
    seconds = run_solve(tcfreq, options, folder, grid, on_terminal)
    solve = read_solve(folder, grid, seconds, False, "--modes" in extra)
    write_record(folder, options, seconds, RECORDED_FILES)
    return solve


def assumed_scatter(solve):
    """The scatter of the rounding a single solve is taken to have, pF: from the secondary's diameter in its
    summary's answers and its cell size."""
    diameter = solve.summary.get("answers", {}).get("secondary-diameter")
    if isinstance(diameter, bool) or not isinstance(diameter, (int, float)) or not diameter > 0:
        raise SolveError(f"{os.path.join(solve.folder, SUMMARY)}: its answers give the secondary-diameter as "
                         f"{diameter!r}; the scatter of a solve needs it, a number above 0")
    return ROUNDING_PER_RADIUS_CELL * solve.cap_pf / (diameter / 2 / solve.cell_size)


def duration(seconds):
    if seconds < 60:
        return f"{seconds:.1f} s"
    minutes, rest = divmod(round(seconds), 60)
    return f"{minutes} min {rest:02d} s"


def timing(solve):
    return f"reused (solved in {duration(solve.seconds)})" if solve.reused else duration(solve.seconds)
