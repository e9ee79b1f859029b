"""A stand-in for `tcfreq [--converged | --modes] --summary FILE --no-wait`, for the tools' tests: only the solve is
made up. The dialogue is the program's own: the built tcfreq (FAKE_TCFREQ_PROGRAM) reads input.txt with
`--answers` and gives the answers by name, the cells, the cell size and the layout, or its refusal, which the
stand-in passes on as the program does (into the summary or the answers file, with the program's exit status);
`--answers FILE` is the program's answers file, the terminals' cells as the stand-in paints them
(paint_terminals()). The stand-in writes the header of output.txt as the program does, pass lines whose capacitance
follows a known formula of the cell size (capacitance() below; the tests take it from here, with the cell size of
the summary), and the run summary as the program does.

Environment: FAKE_TCFREQ_LOG, a file that gets one line per run ("grid N", "grid N plain");
FAKE_TCFREQ_FAIL_AT, a grid size at which the run fails after its first pass line; FAKE_TCFREQ_SLOPES, pF per
unit of answers by question number ("18:0.5,16:-0.1"), added to C for a known C(answer) (with FAKE_TCFREQ_CELLS
set, of the answer rounded to whole cells, so that C steps as the program's does); FAKE_TCFREQ_F,
"question:F0:slope:curve", F itself as F0 + slope v + curve v^2 of that answer v, for a known F(answer). The
summary's charges are made up: all on the winding but the terminals' share, FAKE_TERMINAL_SHARE. With --modes the
summary has a first mode whose C_eff follows a formula of its own (mode_capacitance(), the same slopes added;
FAKE_TCFREQ_F gives F1 itself), and the log line ends in "modes".
"""

import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

FAKE_LIMIT = 14.54
FAKE_SLOPE = 0.05
# The plain run (no option) stops short of the converged figure by this fraction at grid size 500, growing
# with the square of the grid size.
FAKE_SHORTFALL = 0.0003

MULT = {1: 0.0393700787402, 2: 0.393700787402, 3: 1.0, 4: 12.0, 5: 39.3700787402}
FAKE_TERMINAL_SHARE = 0.4
# The built program, whose dialogue the stand-in runs.
PROGRAM = os.environ.get("FAKE_TCFREQ_PROGRAM", "")


def capacitance(cell_inches, grid, converged=True):
    """The stand-in's C in pF before any FAKE_TCFREQ_SLOPES: FAKE_LIMIT * (1 + FAKE_SLOPE * h), h the cell in
    inches; the plain run (without --converged) stops short of it."""
    cap = FAKE_LIMIT * (1 + FAKE_SLOPE * cell_inches)
    return cap if converged else cap * (1 - FAKE_SHORTFALL * (grid / 500) ** 2)


FAKE_MODE_LIMIT = 15.31
FAKE_MODE_SLOPE = 0.03


def mode_capacitance(cell_inches):
    """The stand-in's first-mode C_eff in pF before any FAKE_TCFREQ_SLOPES: FAKE_MODE_LIMIT * (1 + FAKE_MODE_SLOPE
    * h), h the cell in inches."""
    return FAKE_MODE_LIMIT * (1 + FAKE_MODE_SLOPE * cell_inches)


def stop(message, summary=None):
    """Ends the stand-in as the program ends a run that cannot go on: the message on standard error, the refusal in
    the summary, exit status 1."""
    print(f"tcfreq: {message}", file=sys.stderr)
    if summary:
        write_json(summary, {"program": "tcfreq", "version": "1.0.0", "refusal": {
            "exit_status": 1, "message": message, "question": None, "said": None}})
    sys.exit(1)


def options(args):
    """--converged, --no-wait, --summary FILE and --answers FILE, in any order."""
    chosen = {"converged": False, "modes": False, "no_wait": False, "summary": None, "answers": None}
    args = list(args)
    while args:
        arg = args.pop(0)
        if arg in ("--converged", "--modes"):
            chosen[arg[2:]] = True
        elif arg == "--no-wait":
            chosen["no_wait"] = True
        elif arg in ("--summary", "--answers") and args:
            chosen[arg[2:]] = args.pop(0)
        else:
            stop(f"this stand-in does not know {arg}")
    return chosen


def write_json(path, record):
    with open(path + ".tmp", "w") as f:
        json.dump(record, f)
    os.replace(path + ".tmp", path)


def write_summary(path, converged, record, cap32, freq, sweeps, mode=None):
    c = cap32 * 1e12
    given = record["answers"]
    bare = given["coil"] == 1
    terminals = 0.0 if bare else FAKE_TERMINAL_SHARE * c
    unit = record["length_unit"]
    summary = {"program": "tcfreq", "version": "1.0.0", "solve": "converged" if converged else "run",
               "grid_size": given["grid-size"], "cells": record["cells"], f"cell_size_{unit}": record[f"cell_size_{unit}"],
               "unit": record["unit"], "length_unit": unit,
               "answers": given, "inductance_factor": 0.93213552 if bare else 1.0, "passes": len(sweeps),
               "sweeps": sweeps[-1], "C_pF": float(f"{c:.9g}"), "F_Hz": freq,
               "last_change_percent": 0.0, "seconds": 0.01,
               "charge_pF": {"winding": c - terminals, "terminals": terminals, "primary": 0.0, "strike-rail": 0.0,
                             "room": 0.0}, "layout": record["layout"]}
    if mode:
        summary.update(solve="modes", passes=1, sweeps=0, last_change_percent=None)
        summary["modes"] = {"segments": 40, "F_Hz": [mode[1], 3 * mode[1]], "C_eff_pF": float(f"{mode[0]:.9g}"),
                            "profile": [0, 0.5, 1]}
    write_json(path, summary)


def program_answers():
    """The program's reading of input.txt (tcfreq --answers): its answers file as a dict. A refusal ends the
    stand-in as it ends the program: the program's words already on the console and standard error, the refusal in
    the summary, the program's exit status."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "answers.json")
        done = subprocess.run([PROGRAM, "--answers", path], stdin=subprocess.DEVNULL)
        with open(path) as f:
            record = json.load(f)
    if done.returncode != 0:
        return record, done.returncode
    return record, 0


def paint_terminals(record):
    """The stand-in's painted cells are those its C follows: none, or with FAKE_TCFREQ_CELLS a terminal of one cell
    at its cord's outer edge (C then follows the terminal's answers rounded to whole cells). The room in cells and
    the cell are the program's."""
    given = record["answers"]
    acf = 1 / record[f"cell_size_{record['length_unit']}"]
    cells = lambda length: math.floor(acf * float(np.float32(length)) + 0.5)
    terminals = ([[cells(given["terminal-diameter"] / 2), cells(given["terminal-height"])]]
                 if given.get("terminal-cord") and os.environ.get("FAKE_TCFREQ_CELLS") else [])
    conductors = {kind: [] for kind in record["layout"]["conductors"]}
    record["layout"] = {"conductors": {**conductors, "terminals": terminals}, "gauss_ring": []}


def main():
    chosen = options(sys.argv[1:])
    converged = chosen["converged"]
    record, status = program_answers()
    if status:
        # The program's refusal, where a tool was to find the answers or the summary.
        if chosen["summary"] or chosen["answers"]:
            write_json(chosen["summary"] or chosen["answers"], record)
        sys.exit(status)
    paint_terminals(record)
    if chosen["answers"]:
        write_json(chosen["answers"], record)
        return
    given = record["answers"]
    names = {q["number"]: q["name"] for q in record["questions"]}
    grid, unit = given["grid-size"], int(given["unit"])
    bare = given["coil"] == 1
    sec_b, sec_l, ind = given["secondary-base"], given["secondary-length"], given["inductance"]
    top = sec_b + sec_l
    acf = 1 / record[f"cell_size_{record['length_unit']}"]
    cell_inches = MULT[unit] / acf

    header = [" Tesla Coil Resonant Frequency Calculator", "  ", f" Grid Size = {grid:f}",
              f" Scale Multiplier = {MULT[unit]:f}", " Bare Coil" if bare else " Terminated Coil"]
    labels = ["Ceiling Distance", "Wall Distance", "Primary Height (Inner Turn)", "Primary Inner Diameter",
              "Primary Outer Diameter", "Primary Height (Outer Turn)", "Strike Rail Height", "Strike Rail Diameter",
              "Secondary Base Height", "Secondary Diameter", "Secondary Length", "Secondary Inductance (mH)",
              "Terminal-1 Height (center)", "Terminal-1 Cord Diameter", "Terminal-1 C-C Diameter (toroid only)",
              "Terminal-2 Height (center)", "Terminal-2 Cord Diameter", "Terminal-2 C-C Diameter (toroid only)"]
    terminal = ["terminal-height", "terminal-cord", "terminal-diameter", "terminal2-height", "terminal2-cord",
                "terminal2-diameter"]
    values = [given[names[n]] for n in range(4, 16)] + (
        [top, 0, 0, top, 0, 0] if bare else [given[n] for n in terminal])
    for label, value in zip(labels, values):
        header.append(f" {label}{'' if label.endswith(')') and 'C-C' in label else ' '}= {value:f}")
    header += [" Top Voltage = 1.000000", " Pass     Ccalc (pF)          Change            Fcalc (Hz)"]

    modes = chosen["modes"]
    cap = capacitance(cell_inches, grid, converged or modes)
    mode_cap = mode_capacitance(cell_inches)
    for item in filter(None, os.environ.get("FAKE_TCFREQ_SLOPES", "").split(",")):
        question, slope = item.split(":")
        v = given.get(names[int(question)]) or 0
        if os.environ.get("FAKE_TCFREQ_CELLS"):
            # As the program paints: the answer rounded to whole cells, so that C steps from cell to cell.
            v = math.floor(v * acf + 0.5) / acf
        cap += float(slope) * v
        mode_cap += float(slope) * v
    lfac = np.float32(0.93213552) if bare else np.float32(1)
    inductance = np.float32(np.float32(ind) / np.float32(1000))
    frequency = os.environ.get("FAKE_TCFREQ_F")
    if frequency:
        # F itself a known function of one answer: the C that gives it with the coil's inductance.
        question, base, slope, curve = frequency.split(":")
        v = given.get(names[int(question)]) or 0
        f = float(base) + float(slope) * v + float(curve) * v * v
        cap = 1e12 / ((2 * math.pi * f) ** 2 * float(lfac) * float(inductance))
        mode_cap = 1e12 / ((2 * math.pi * f) ** 2 * float(inductance))
    # The first mode: C_eff tunes the answered inductance to F1.
    mode = (mode_cap, 1 / (2 * math.pi * math.sqrt(ind / 1000 * mode_cap * 1e-12))) if modes else None
    passes, sweep_counts = [], []
    for sweeps, c in ((1000, cap * 0.9), (2000, cap * 0.999), (2417, cap)):
        c32 = np.float32(c * 1e-12)
        root = math.sqrt(float(lfac) * float(inductance) * float(c32))
        freq = np.float32(1 / (2 * float(np.float32(3.1415927)) * root))
        sweep_counts.append(sweeps)
        passes.append(f"{sweeps:6d}   C={1e12 * float(c32):3.5f}       Err%={0.0:4.6f}       F={float(freq):7.2f}")

    if sys.stderr.isatty():
        # As the program shows its progress to a person.
        print(f"stand-in: solving grid size {grid:g} on a terminal", file=sys.stderr)
    log = os.environ.get("FAKE_TCFREQ_LOG")
    if log:
        with open(log, "a") as f:
            f.write(f"grid {grid:g}{' modes' if modes else '' if converged else ' plain'}\n")
    with open("output.txt", "w") as out:
        out.write("\n".join(header) + "\n")
        for line in passes:
            out.write(line + "\n")
            if os.environ.get("FAKE_TCFREQ_FAIL_AT") == f"{grid:g}":
                out.flush()
                stop("cannot add the pass line to output.txt: No space left on device", chosen["summary"])
    if chosen["summary"]:
        write_summary(chosen["summary"], converged, record, float(c32), float(freq), sweep_counts, mode)
    if not chosen["no_wait"]:
        print(" type any key and press return ?")


if __name__ == "__main__":
    main()
