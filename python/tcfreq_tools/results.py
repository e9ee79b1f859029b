"""Readers of a finished (or interrupted) tcfreq run: output.txt, diag.xls, voutput.xls and soutput.xls.

Every problem with a file is raised as one ResultError whose message names the file and the line, so that a
command can print it as it stands.
"""

import math
import re
from dataclasses import dataclass

import numpy as np

class ResultError(Exception):
    """A problem with the run's files, reported to the user as one message."""


@dataclass
class ProgramLayout:
    """What the program says of a run's answers (tcfreq --answers): the unit's symbol and name, the size of a cell,
    the room in cells, and the cells of the secondary winding and the primary, as (column, row) pairs of the
    half-plane: column 0 on the axis, row 0 on the floor."""
    unit: str
    unit_name: str
    cell_size: float
    cells: dict  # wall, ceiling
    winding: list
    primary: list


def program_layout(record, source):
    """The ProgramLayout of an answers file of `tcfreq --answers`."""
    try:
        conductors = record["layout"]["conductors"]
        lengths = [q["unit"] for q in record["questions"] if q["name"] == "walls"]
        return ProgramLayout(lengths[0], str(record["unit"]), float(record[f"cell_size_{record['length_unit']}"]), dict(record["cells"]),
                             [tuple(c) for c in conductors["winding"]], [tuple(c) for c in conductors["primary"]])
    except (KeyError, IndexError, TypeError, ValueError) as e:
        raise ResultError(f"{source}: not an answers file of tcfreq --answers ({e!r})") from None


@dataclass
class RunHeader:
    ceiling: float
    wall: float
    inches_per_unit: float
    top_voltage: float
    # What the program says of the answers, where it was asked (ProgramLayout): the unit's name, the cells.
    program: ProgramLayout = None

    @property
    def unit(self):
        return self.program.unit if self.program else f"units of {self.inches_per_unit:g} in"

    @property
    def unit_name(self):
        return self.program.unit_name if self.program else self.unit


@dataclass
class PassLine:
    line_no: int
    sweeps: int
    cap_pf: float
    change: float
    freq: float


@dataclass
class RunFile:
    path: str
    header: RunHeader
    # Lines after the column label line, with their line numbers; checked only where the pass lines are needed.
    pass_section: list
    ends_with_newline: bool


HEADER_FIELDS = {
    "Ceiling Distance": "ceiling",
    "Wall Distance": "wall",
    "Scale Multiplier": "inches_per_unit",
    "Top Voltage": "top_voltage",
}
HEADER_LINE = re.compile(r"^ (" + "|".join(re.escape(label) for label in HEADER_FIELDS)
                         + r") = (\S+)\s*$")
# A pass line as the program prints it: "%6ld   C=%3.5f       Err%%=%4.6f       F=%7.2f". The widths pad a short
# figure with blanks after its '=' (F=   0.00 early in a fine solve, Err%= nan), and a pass count past six digits
# widens its column.
PASS_LINE = re.compile(r"^\s*(\d+)\s+C=\s*(\S+)\s+Err%=\s*(\S+)\s+F=\s*(\S+)\s*$")


def read_text(path):
    try:
        with open(path, encoding="ascii", errors="replace", newline="") as f:
            return f.read()
    except FileNotFoundError:
        raise ResultError(f"{path}: no such file (is this the folder of a tcfreq run?)") from None
    except IsADirectoryError:
        raise ResultError(f"{path}: is a folder, not a result file") from None
    except OSError as e:
        raise ResultError(f"{path}: cannot read it: {e.strerror}") from None


def read_run_file(path):
    text = read_text(path)
    lines = text.splitlines()
    values = {}
    label_at = None
    for no, line in enumerate(lines, 1):
        if line.startswith(" Pass "):
            label_at = no
            break
        m = HEADER_LINE.match(line)
        if m:
            try:
                value = float(m.group(2))
            except ValueError:
                raise ResultError(f"{path} line {no}: '{m.group(2)}' is not a number") from None
            values[HEADER_FIELDS[m.group(1)]] = value
    for label, field in HEADER_FIELDS.items():
        if field not in values:
            raise ResultError(f"{path}: the header has no '{label}' line; is this the output.txt of a tcfreq run?")
    header = RunHeader(**values)
    for label, value in (("Ceiling Distance", header.ceiling), ("Wall Distance", header.wall),
                         ("Scale Multiplier", header.inches_per_unit)):
        if not (math.isfinite(value) and value > 0):
            raise ResultError(f"{path}: the header's {label} is {value:g}; it must be greater than zero")
    if label_at is None:
        raise ResultError(f"{path}: the header has no ' Pass ...' column label line; the file is cut short")
    section = [(no, line) for no, line in enumerate(lines[label_at:], label_at + 1)]
    return RunFile(path, header, section, text.endswith("\n"))


def pass_lines(run):
    """The pass lines of output.txt; every line after the header must be one."""
    passes = []
    for no, line in run.pass_section:
        m = PASS_LINE.match(line)
        if not m:
            raise ResultError(f"{run.path} line {no}: not a pass line: '{line.strip()}'")
        passes.append(PassLine(no, int(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4))))
    if not passes:
        raise ResultError(f"{run.path}: no pass lines yet; the run has not finished its first pass")
    if not run.ends_with_newline:
        raise ResultError(f"{run.path} line {passes[-1].line_no}: the last pass line is partial "
                          "(no line end); the run may be writing it, try again")
    return passes


def read_table(path):
    """A dump as a 2-D float array, rows as in the file (ceiling first)."""
    text = read_text(path)
    if not text:
        raise ResultError(f"{path}: the file is empty")
    lines = text.split("\n")
    if lines[-1] != "":
        raise ResultError(f"{path} line {len(lines)}: the last row is partial (no line end); "
                          "the run was interrupted or is writing the file, try again after the next pass")
    lines.pop()
    rows = []
    width = None
    for no, line in enumerate(lines, 1):
        tokens = line.split()
        if width is None:
            width = len(tokens)
        elif len(tokens) != width:
            raise ResultError(f"{path} line {no}: {len(tokens)} values where line 1 has {width}; "
                              "the rows differ in length")
        try:
            rows.append(np.array(tokens, dtype=float))
        except ValueError:
            bad = next(t for t in tokens if not is_number(t))
            raise ResultError(f"{path} line {no}: '{bad}' is not a number") from None
    if width == 0:
        raise ResultError(f"{path}: the rows hold no values")
    return np.vstack(rows)


def is_number(token):
    try:
        float(token)
        return True
    except ValueError:
        return False


def read_cell_kinds(path):
    kinds = read_table(path)
    bad = ~np.isin(kinds, (-1.0, 0.0, 1.0))
    if bad.any():
        row, col = np.argwhere(bad)[0]
        raise ResultError(f"{path} line {row + 1}: value {kinds[row, col]:g} in column {col + 1} is not a cell "
                          "kind (0 free, 1 conductor, -1 Gauss contour)")
    return kinds.astype(int)
