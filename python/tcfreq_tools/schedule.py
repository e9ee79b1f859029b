"""The ladder's plan: one job a grid size, what is already solved, and how long the solves still to run will take.
"""

import math
import os
from dataclasses import dataclass

import numpy as np

from .answers import checked
from .solves import is_reusable


@dataclass
class Job:
    """One grid size of the ladder: where it is solved and what is already there."""
    grid: int
    folder: str
    answers: object  # answers.Answers with this grid size
    plain: bool
    reusable: bool
    plain_reusable: bool
    modes: bool = False
    modes_reusable: bool = False


# The folder of a grid size's modes solve, inside its own.
MODES_FOLDER = "modes"


def plan(tcfreq, answers, grids, out_dir, plain_runs_up_to, modes=False):
    """A job a grid size; the answers of those still to solve are checked by the program first, so that a grid
    size it refuses ends the study before any solve."""
    jobs = []
    for grid in grids:
        folder = os.path.join(out_dir, f"grid-{grid}")
        at_grid = answers.with_answer("grid-size", grid)
        plain = grid <= plain_runs_up_to
        job = Job(grid, folder, at_grid, plain, is_reusable(folder, True, at_grid),
                  plain and is_reusable(os.path.join(folder, "plain"), False, at_grid), modes,
                  modes and is_reusable(os.path.join(folder, MODES_FOLDER), False, at_grid, ("--modes",)))
        if not job.reusable:
            checked(tcfreq, at_grid, label=f"grid size {grid}")
        jobs.append(job)
    return jobs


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
    modes = [s.mode for s in solves if s.mode and s.mode.seconds > 0]
    runs = [j.grid for j in remaining if not j.reusable]
    plain_runs = [j.grid for j in remaining if j.plain and not j.plain_reusable]
    modes_runs = [j.grid for j in remaining if j.modes and not j.modes_reusable]
    if not converged or not (runs or plain_runs or modes_runs):
        return None
    left = sum(scaled_time(converged, n) for n in runs)
    if plain_runs and plain:
        left += sum(scaled_time(plain, n) for n in plain_runs)
    if modes_runs and modes:
        left += sum(scaled_time(modes, n) for n in modes_runs)
    return left
