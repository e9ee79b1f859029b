"""A stand-in for `tcfreq --converged --summary FILE --no-wait`, for the tools' tests: it reads input.txt like the
program, writes the header of output.txt as the program does, pass lines whose capacitance follows a known formula
of the cell size (capacitance() below; the tests take it from here, with the cell size of the summary), with the
program's own scale, and the run summary as the program does. It refuses like the program.

Environment: FAKE_TCFREQ_LOG, a file that gets one line per run ("grid N", "grid N plain");
FAKE_TCFREQ_FAIL_AT, a grid size at which the run fails after its first pass line; FAKE_TCFREQ_SLOPES, pF per
unit of answers by question number ("18:0.5,16:-0.1"), added to C for a known C(answer). --no-wait and
--summary FILE as the program has them (the summary's charges are made up: all on the winding but the terminals'
share, FAKE_TERMINAL_SHARE).
"""

import json
import math
import os
import re
import sys

import numpy as np

FAKE_LIMIT = 14.54
FAKE_SLOPE = 0.05
# The plain run (no option) stops short of the converged figure by this fraction at grid size 500, growing
# with the square of the grid size.
FAKE_SHORTFALL = 0.0003

MULT = {1: 0.0393700787402, 2: 0.393700787402, 3: 1.0, 4: 12.0, 5: 39.3700787402}
UNIT_NAMES = {1: "millimetres", 2: "centimetres", 3: "inches", 4: "feet", 5: "metres"}
NAMES = ("grid-size", "unit", "coil", "ceiling", "walls", "primary-inner-height", "primary-inner-diameter",
         "primary-outer-diameter", "primary-outer-height", "rail-height", "rail-diameter", "secondary-base",
         "secondary-diameter", "secondary-length", "inductance", "terminal-height", "terminal-cord",
         "terminal-diameter", "terminal2-height", "terminal2-cord", "terminal2-diameter", "voltage")
FAKE_TERMINAL_SHARE = 0.4
NUMBER = re.compile(r"^\s*([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)")


def capacitance(cell_inches, grid, converged=True):
    """The stand-in's C in pF before any FAKE_TCFREQ_SLOPES: FAKE_LIMIT * (1 + FAKE_SLOPE * h), h the cell in
    inches; the plain run (without --converged) stops short of it."""
    cap = FAKE_LIMIT * (1 + FAKE_SLOPE * cell_inches)
    return cap if converged else cap * (1 - FAKE_SHORTFALL * (grid / 500) ** 2)


def stop(message, console=""):
    if console:
        print(console)
    print(f"tcfreq: {message}", file=sys.stderr)
    sys.exit(1)


def answers():
    try:
        with open("input.txt") as f:
            lines = [line for line in f.read().splitlines() if not line.startswith("*")]
    except FileNotFoundError:
        stop("there is no input.txt in the working directory and no standard input to read the answers from")
    values = []
    for line in lines:
        m = NUMBER.match(line)
        values.append(float(m.group(1)) if m else None)
    return values


def options(args):
    """--converged, --no-wait and --summary FILE, in any order."""
    converged = no_wait = False
    summary = None
    args = list(args)
    while args:
        arg = args.pop(0)
        if arg == "--converged":
            converged = True
        elif arg == "--no-wait":
            no_wait = True
        elif arg == "--summary" and args:
            summary = args.pop(0)
        else:
            stop(f"this stand-in does not know {arg}")
    return converged, no_wait, summary


def write_summary(path, converged, given, bare, grid, unit, cells, acf, cap32, freq, sweeps):
    c = cap32 * 1e12
    terminals = 0.0 if bare else FAKE_TERMINAL_SHARE * c
    summary = {"program": "tcfreq", "version": "1.0.0", "solve": "converged" if converged else "run",
               "grid_size": grid, "cells": cells, "cell_size": 1 / acf, "unit": UNIT_NAMES[int(unit)],
               "answers": given, "inductance_factor": 0.93213552 if bare else 1.0, "passes": len(sweeps),
               "sweeps": sweeps[-1], "C_pF": float(f"{c:.9g}"), "F_Hz": freq,
               "last_change_percent": 0.0, "seconds": 0.01,
               "charge_pF": {"winding": c - terminals, "terminals": terminals, "primary": 0.0, "strike-rail": 0.0,
                             "room": 0.0}}
    with open(path + ".tmp", "w") as f:
        json.dump(summary, f)
    os.replace(path + ".tmp", path)


def main():
    converged, no_wait, summary = options(sys.argv[1:])
    a = answers()
    if len(a) < 16:
        stop("the answers ended before the question about the inductance")
    grid = a[0]
    if grid is None or not 100 <= grid <= 100000:
        stop("input.txt gives a grid size outside 100 to 100000; change its first answer line")
    unit, bare_answer, ceiling, wall = int(a[1]), a[2], a[3], a[4]
    if not ceiling > 0:
        stop("the arrangement in input.txt cannot be computed; change input.txt as the message above says",
             " The answers ask for a ceiling at no height at all.")
    bare = bare_answer == 1
    pri_h, pri_d0, pri_d, pri_h1, stri_h, stri_d, sec_b, sec_d, sec_l, ind = a[5:15]
    terms = [sec_b + sec_l, 0, 0, sec_b + sec_l, 0, 0] if bare else a[15:21]

    f32 = lambda v: float(np.float32(v))
    first = math.sqrt(f32(grid) ** 2 / f32(ceiling) / f32(wall))
    radius = f32(sec_d) * first / 2
    acf = math.floor(radius) * first / radius
    cell_inches = MULT[unit] / acf

    header = [" Tesla Coil Resonant Frequency Calculator", "  ", f" Grid Size = {grid:f}",
              f" Scale Multiplier = {MULT[unit]:f}", " Bare Coil" if bare else " Terminated Coil"]
    labels = ["Ceiling Distance", "Wall Distance", "Primary Height (Inner Turn)", "Primary Inner Diameter",
              "Primary Outer Diameter", "Primary Height (Outer Turn)", "Strike Rail Height", "Strike Rail Diameter",
              "Secondary Base Height", "Secondary Diameter", "Secondary Length", "Secondary Inductance (mH)",
              "Terminal-1 Height (center)", "Terminal-1 Cord Diameter", "Terminal-1 C-C Diameter (toroid only)",
              "Terminal-2 Height (center)", "Terminal-2 Cord Diameter", "Terminal-2 C-C Diameter (toroid only)"]
    values = [ceiling, wall, pri_h, pri_d0, pri_d, pri_h1, stri_h, stri_d, sec_b, sec_d, sec_l, ind] + terms
    for label, value in zip(labels, values):
        header.append(f" {label}{'' if label.endswith(')') and 'C-C' in label else ' '}= {value:f}")
    header += [" Top Voltage = 1.000000", " Pass     Ccalc (pF)          Change            Fcalc (Hz)"]

    cap = capacitance(cell_inches, grid, converged)
    given = dict(zip([n for n in NAMES if not bare or not n.startswith("terminal")], a))
    for item in filter(None, os.environ.get("FAKE_TCFREQ_SLOPES", "").split(",")):
        question, slope = item.split(":")
        cap += float(slope) * (given.get(NAMES[int(question) - 1]) or 0)
    lfac = np.float32(0.93213552) if bare else np.float32(1)
    inductance = np.float32(np.float32(ind) / np.float32(1000))
    passes, sweep_counts = [], []
    for sweeps, c in ((1000, cap * 0.9), (2000, cap * 0.999), (2417, cap)):
        c32 = np.float32(c * 1e-12)
        root = math.sqrt(float(lfac) * float(inductance) * float(c32))
        freq = np.float32(1 / (2 * float(np.float32(3.1415927)) * root))
        sweep_counts.append(sweeps)
        passes.append(f"{sweeps:6d}   C={1e12 * float(c32):3.5f}       Err%={0.0:4.6f}       F={float(freq):7.2f}")

    log = os.environ.get("FAKE_TCFREQ_LOG")
    if log:
        with open(log, "a") as f:
            f.write(f"grid {grid:g}{'' if converged else ' plain'}\n")
    with open("output.txt", "w") as out:
        out.write("\n".join(header) + "\n")
        for line in passes:
            out.write(line + "\n")
            if os.environ.get("FAKE_TCFREQ_FAIL_AT") == f"{grid:g}":
                out.flush()
                stop("cannot add the pass line to output.txt: No space left on device")
    if summary:
        wall, ceil = math.floor(acf * f32(wall) + 0.5), math.floor(acf * f32(ceiling) + 0.5)
        given.setdefault("voltage", 1)
        write_summary(summary, converged, given, bare, a[0], a[1], {"wall": wall, "ceiling": ceil,
                      "columns": wall + 1, "rows": ceil + 1}, acf, float(c32), float(freq), sweep_counts)
    if not no_wait:
        print(" type any key and press return ?")


if __name__ == "__main__":
    main()
