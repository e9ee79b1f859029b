#!/usr/bin/python3
"""tcfreq-plot: draws the result files of a tcfreq run as pictures.

Reads output.txt, diag.xls, voutput.xls and soutput.xls from a run folder and writes field.png, stress.png and
convergence.png. Needs Python 3 with numpy and matplotlib (Debian: python3-numpy, python3-matplotlib).
"""

import argparse
import math
import os
import re
import sys
from dataclasses import dataclass

try:
    import numpy as np
    import matplotlib
    matplotlib.use("Agg")
    MISSING = None
except ImportError as e:
    MISSING = e.name

PICTURES = ("field", "stress", "convergence")

# Fixed figure sizes, so that the pictures of different runs line up and the tests can rely on them.
DPI = 100
PIXELS = {"field": (1000, 800), "stress": (1000, 800), "convergence": (1000, 700)}

# The run ends once the change of a pass falls below this many percent.
STOP_CHANGE = 0.0001

# Header value "Scale Multiplier" (inches per user unit) for each unit the dialogue offers.
UNITS = ((0.0393700787402, "mm"), (0.393700787402, "cm"), (1.0, "in"), (12.0, "ft"), (39.3700787402, "m"))

CONDUCTOR_COLOUR = "#4d4d4d"
RING_COLOUR = "#ff3030"
MARK_COLOUR = "#ff3030"


class PlotError(Exception):
    """A problem with the run's files, reported to the user as one message."""


@dataclass
class RunHeader:
    ceiling: float
    wall: float
    inches_per_unit: float
    top_voltage: float

    @property
    def unit(self):
        for inches, name in UNITS:
            if math.isclose(self.inches_per_unit, inches, rel_tol=1e-5):
                return name
        return f"units of {self.inches_per_unit:g} in"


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
HEADER_LINE = re.compile(r"^ (Ceiling Distance|Wall Distance|Scale Multiplier|Top Voltage) = (\S+)\s*$")
PASS_LINE = re.compile(r"^\s*(\d+)\s+C=(\S+)\s+Err%=(\S+)\s+F=(\S+)\s*$")


def read_text(path):
    try:
        with open(path, encoding="ascii", errors="replace", newline="") as f:
            return f.read()
    except FileNotFoundError:
        raise PlotError(f"{path}: no such file (is this the folder of a tcfreq run?)") from None
    except IsADirectoryError:
        raise PlotError(f"{path}: is a folder, not a result file") from None
    except OSError as e:
        raise PlotError(f"{path}: cannot read it: {e.strerror}") from None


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
                values[HEADER_FIELDS[m.group(1)]] = float(m.group(2))
            except ValueError:
                raise PlotError(f"{path} line {no}: '{m.group(2)}' is not a number") from None
    for label, field in HEADER_FIELDS.items():
        if field not in values:
            raise PlotError(f"{path}: the header has no '{label}' line; is this the output.txt of a tcfreq run?")
    header = RunHeader(**values)
    for label, value in (("Ceiling Distance", header.ceiling), ("Wall Distance", header.wall),
                         ("Scale Multiplier", header.inches_per_unit)):
        if not (math.isfinite(value) and value > 0):
            raise PlotError(f"{path}: the header's {label} is {value:g}; it must be greater than zero")
    if label_at is None:
        raise PlotError(f"{path}: the header has no ' Pass ...' column label line; the file is cut short")
    section = [(no, line) for no, line in enumerate(lines[label_at:], label_at + 1)]
    return RunFile(path, header, section, text.endswith("\n"))


def pass_lines(run):
    """The pass lines of output.txt; every line after the header must be one."""
    passes = []
    for no, line in run.pass_section:
        m = PASS_LINE.match(line)
        if not m:
            raise PlotError(f"{run.path} line {no}: not a pass line: '{line.strip()}'")
        passes.append(PassLine(no, int(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4))))
    if not passes:
        raise PlotError(f"{run.path}: no pass lines yet; the run has not finished its first pass")
    if not run.ends_with_newline:
        raise PlotError(f"{run.path} line {passes[-1].line_no}: the last pass line is partial "
                        "(no line end); the run may be writing it, try again")
    return passes


def read_table(path):
    """A dump as a 2-D float array, rows as in the file (ceiling first)."""
    text = read_text(path)
    if not text:
        raise PlotError(f"{path}: the file is empty")
    lines = text.split("\n")
    if lines[-1] != "":
        raise PlotError(f"{path} line {len(lines)}: the last row is partial (no line end); "
                        "the run was interrupted or is writing the file, try again after the next pass")
    lines.pop()
    rows = []
    width = None
    for no, line in enumerate(lines, 1):
        tokens = line.split()
        if width is None:
            width = len(tokens)
        elif len(tokens) != width:
            raise PlotError(f"{path} line {no}: {len(tokens)} values where line 1 has {width}; "
                            "the rows differ in length")
        try:
            rows.append(np.array(tokens, dtype=float))
        except ValueError:
            bad = next(t for t in tokens if not is_number(t))
            raise PlotError(f"{path} line {no}: '{bad}' is not a number") from None
    if width == 0:
        raise PlotError(f"{path}: the rows hold no values")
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
        raise PlotError(f"{path} line {row + 1}: value {kinds[row, col]:g} in column {col + 1} is not a cell kind "
                        "(0 free, 1 conductor, -1 Gauss contour)")
    return kinds.astype(int)


@dataclass
class Geometry:
    """Where the cells of the mirrored dumps lie, in the user's unit."""
    header: RunHeader
    wall_cells: int
    ceil_cells: int

    @property
    def dx(self):
        return self.header.wall / self.wall_cells

    @property
    def dy(self):
        return self.header.ceiling / self.ceil_cells

    def extent(self):
        # Cell centres sit on the grid points, so the outermost cells reach half a cell beyond the room.
        return [-self.header.wall - self.dx / 2, self.header.wall + self.dx / 2,
                -self.dy / 2, self.header.ceiling + self.dy / 2]

    def x_of_full_column(self, col):
        return (col - self.wall_cells) * self.dx

    def y_of_full_row(self, row):
        return (self.ceil_cells - row) * self.dy


def full_grid_geometry(header, shape, path):
    rows, cols = shape
    if cols % 2 == 0 or cols < 3 or rows < 2:
        raise PlotError(f"{path}: {rows} rows of {cols} values; a dump of the whole grid has at least 2 rows "
                        "and an odd number of at least 3 values per row (the axis column once, the others mirrored)")
    return Geometry(header, (cols - 1) // 2, rows - 1)


def new_figure(name):
    from matplotlib.figure import Figure
    width, height = PIXELS[name]
    return Figure(figsize=(width / DPI, height / DPI), dpi=DPI, layout="constrained")


def frame_room(ax, geo):
    unit = geo.header.unit
    ax.set_xlim(-geo.header.wall, geo.header.wall)
    ax.set_ylim(0, geo.header.ceiling)
    ax.set_aspect("equal")
    ax.set_xlabel(f"distance from the coil's axis ({unit})")
    ax.set_ylabel(f"height above the floor ({unit})")


def ring_path(kinds, geo):
    """The Gauss contour cells as one line: ordered by angle around the ring's centre on the axis."""
    rows, cols = np.nonzero(kinds == -1)
    if rows.size == 0:
        return None
    x = geo.x_of_full_column(cols)
    y = geo.y_of_full_row(rows)
    centre = (y.min() + y.max()) / 2
    order = np.lexsort((np.hypot(x, y - centre), np.arctan2(y - centre, x)))
    x, y = x[order], y[order]
    x, y = np.append(x, x[0]), np.append(y, y[0])
    # Where the ring leaves the dumped grid there is a gap; do not bridge it.
    gap = np.hypot(np.diff(x) / geo.dx, np.diff(y) / geo.dy) > 3
    if gap.any():
        cut = np.nonzero(gap)[0] + 1
        x = np.insert(x, cut, np.nan)
        y = np.insert(y, cut, np.nan)
    return x, y


def field_figure(header, kinds, volts, kinds_path="diag.xls", volts_path="voutput.xls"):
    from matplotlib.colors import ListedColormap
    if kinds.shape != volts.shape:
        raise PlotError(f"{volts_path} has {volts.shape[0]} rows of {volts.shape[1]} values but {kinds_path} has "
                        f"{kinds.shape[0]} of {kinds.shape[1]}; they are not from the same run")
    geo = full_grid_geometry(header, volts.shape, volts_path)
    fig = new_figure("field")
    ax = fig.add_subplot()
    finite = volts[np.isfinite(volts)]
    image = ax.imshow(volts, extent=geo.extent(), origin="upper", interpolation="nearest", cmap="viridis",
                      vmin=finite.min() if finite.size else None, vmax=finite.max() if finite.size else None)
    fig.colorbar(image, ax=ax, label="potential (V)", shrink=0.85)

    x = geo.x_of_full_column(np.arange(volts.shape[1]))
    y = geo.y_of_full_row(np.arange(volts.shape[0]))
    levels = sorted(header.top_voltage * k / 10 for k in range(1, 10)) if header.top_voltage else []
    if finite.size:
        levels = [v for v in levels if finite.min() < v < finite.max()]
    if levels:
        lines = ax.contour(x, y, np.ma.masked_invalid(volts), levels=levels, colors="white", linewidths=0.7)
        ax.clabel(lines, fmt=lambda v: f"{v / header.top_voltage:.0%}", fontsize=7)

    # Conductors above the equipotentials, which end at their surfaces; the contour ring above all.
    conductors = np.ma.masked_where(kinds != 1, np.ones(kinds.shape))
    ax.imshow(conductors, extent=geo.extent(), origin="upper", interpolation="nearest",
              cmap=ListedColormap([CONDUCTOR_COLOUR]), vmin=0, vmax=1, zorder=2.5)
    ring = ring_path(kinds, geo)
    if ring is not None:
        ax.plot(*ring, color=RING_COLOUR, linewidth=1.2, gid="gauss-ring", zorder=3.5)

    frame_room(ax, geo)
    ax.set_title(f"Potential, equipotentials every 10 % of the top voltage {header.top_voltage:g} V\n"
                 "conductors grey, Gauss contour red", fontsize=11)
    return fig


@dataclass
class StressPeak:
    value: float
    radius: float
    height: float
    # Positions to mark: the cell and its mirror image when the mirror holds the same value.
    xs: list
    ys: list


def stress_geometry(header, stress, kinds, stress_path, kinds_path):
    rows, cols = stress.shape
    if kinds is not None and (rows, cols) != (kinds.shape[0] - 2, kinds.shape[1] - 3):
        raise PlotError(f"{stress_path} has {rows} rows of {cols} values, but {kinds_path} of "
                        f"{kinds.shape[0]} rows of {kinds.shape[1]} calls for {kinds.shape[0] - 2} rows of "
                        f"{kinds.shape[1] - 3}; the file is cut short or from another run")
    if cols % 2:
        raise PlotError(f"{stress_path}: {cols} values per row; the inner cells stand mirrored, "
                        "so a row holds an even number of values")
    return Geometry(header, cols // 2 + 1, rows + 1)


def stress_cell_position(geo, row, col):
    half = geo.wall_cells - 1
    radius = (half - col) if col < half else (col - half + 1)
    x = -radius * geo.dx if col < half else radius * geo.dx
    return x, (geo.ceil_cells - 1 - row) * geo.dy


def stress_peak(stress, geo):
    if not np.isfinite(stress).any():
        raise PlotError("soutput.xls holds no finite stress value")
    masked = np.where(np.isfinite(stress), stress, -np.inf)
    # The first cell in file order, as the program itself scans for its largest stress.
    row, col = np.unravel_index(np.argmax(masked), stress.shape)
    value = stress[row, col]
    x, y = stress_cell_position(geo, row, col)
    xs, ys = [x], [y]
    mirror = stress.shape[1] - 1 - col
    if mirror != col and stress[row, mirror] == value:
        mx, my = stress_cell_position(geo, row, mirror)
        xs.append(mx)
        ys.append(my)
    return StressPeak(float(value), abs(x), y, xs, ys)


def stress_norm(stress):
    """Logarithmic colours when the stress spans more than two decades, else linear."""
    from matplotlib.colors import LogNorm, Normalize
    finite = stress[np.isfinite(stress)]
    top = finite.max()
    positive = finite[finite > 0]
    if top > 0 and positive.min() < top / 100:
        # Deep inside conductors the stress is 0; six decades below the peak are enough to see the field.
        return LogNorm(vmin=max(positive.min(), top * 1e-6), vmax=top)
    return Normalize(vmin=min(finite.min(), 0), vmax=top if top > 0 else 1)


def stress_figure(header, stress, kinds, stress_path="soutput.xls", kinds_path="diag.xls"):
    from matplotlib.colors import LogNorm
    geo = stress_geometry(header, stress, kinds, stress_path, kinds_path)
    peak = stress_peak(stress, geo)
    norm = stress_norm(stress)

    # Lay the inner cells into the whole mirrored grid; the axis column, the walls, floor and ceiling stay empty.
    w, c = geo.wall_cells, geo.ceil_cells
    full = np.full((c + 1, 2 * w + 1), np.nan)
    full[1:c, 1:w] = stress[:, :w - 1]
    full[1:c, w + 1:2 * w] = stress[:, w - 1:]
    if isinstance(norm, LogNorm):
        full = np.where(np.isfinite(full), np.maximum(full, norm.vmin), np.nan)
    cmap = matplotlib.colormaps["inferno"].with_extremes(bad="#d9d9d9")

    fig = new_figure("stress")
    ax = fig.add_subplot()
    image = ax.imshow(full, extent=geo.extent(), origin="upper", interpolation="nearest", cmap=cmap, norm=norm)
    log = isinstance(norm, LogNorm)
    fig.colorbar(image, ax=ax, shrink=0.85, extend="min" if log else "neither",
                 label="stress (V/in)" + (", logarithmic" if log else ""))
    ax.plot(peak.xs, peak.ys, linestyle="none", marker="o", markersize=14, markerfacecolor="none",
            markeredgecolor=MARK_COLOUR, markeredgewidth=2, gid="stress-max")
    frame_room(ax, geo)
    unit = header.unit
    ax.set_title(f"Field stress: largest {peak.value:.6f} V/in at radius {peak.radius:.4g} {unit}, "
                 f"height {peak.height:.4g} {unit} (circled)", fontsize=11)
    return fig


def convergence_figure(passes):
    fig = new_figure("convergence")
    top, bottom = fig.subplots(2, 1, sharex=True)
    sweeps = np.array([p.sweeps for p in passes], dtype=float)
    # An infinite or undefined figure of a pass has no place on the scale; leave a gap.
    cap = np.array([p.cap_pf if math.isfinite(p.cap_pf) else np.nan for p in passes])
    change = np.array([p.change if math.isfinite(p.change) else np.nan for p in passes])

    top.plot(sweeps, cap, marker="o", markersize=3, gid="capacitance")
    top.set_ylabel("capacitance (pF)")
    top.grid(True, alpha=0.3)

    bottom.plot(sweeps, change, marker="o", markersize=3, color="tab:orange", gid="change")
    # Symmetric log: the change runs over many decades, and it can be 0 or negative.
    bottom.set_yscale("symlog", linthresh=1e-6)
    bottom.axhline(STOP_CHANGE, color="grey", linestyle="--", linewidth=1,
                   label=f"the run stops below {STOP_CHANGE:g} %")
    bottom.legend(loc="upper right")
    bottom.set_ylabel("change since the previous pass (%)")
    bottom.set_xlabel("sweeps")
    bottom.grid(True, alpha=0.3)

    last = passes[-1]
    fig.suptitle(f"Convergence: after {last.sweeps} sweeps C = {last.cap_pf:.5f} pF, change {last.change:.6f} %, "
                 f"F = {last.freq:.2f} Hz", fontsize=11)
    return fig


def parse_only(text):
    names = [n.strip() for n in text.split(",") if n.strip()]
    unknown = [n for n in names if n not in PICTURES]
    if unknown or not names:
        raise argparse.ArgumentTypeError(f"'{text}': choose from {', '.join(PICTURES)}, separated by commas")
    return [n for n in PICTURES if n in names]


def argument_parser():
    parser = argparse.ArgumentParser(
        prog="tcfreq-plot",
        description="Draw the result files of a tcfreq run (output.txt, diag.xls, voutput.xls, soutput.xls) as "
                    "pictures: field.png (potential, equipotentials, conductors and Gauss contour), stress.png "
                    "(field stress with its largest value circled) and convergence.png (capacitance and change "
                    "of every pass).")
    parser.add_argument("run_dir", nargs="?", default=".", metavar="RUN_DIR",
                        help="folder with the result files of a run (default: the current folder)")
    parser.add_argument("-o", dest="out_dir", default=".", metavar="OUT_DIR",
                        help="folder for the pictures, made if missing (default: the current folder)")
    parser.add_argument("--only", type=parse_only, default=list(PICTURES), metavar="LIST",
                        help="draw only these pictures, comma-separated: field,stress,convergence")
    return parser


def draw(name, run, run_dir):
    path = lambda f: os.path.join(run_dir, f)
    if name == "field":
        return field_figure(run.header, read_cell_kinds(path("diag.xls")), read_table(path("voutput.xls")),
                            path("diag.xls"), path("voutput.xls"))
    if name == "stress":
        return stress_figure(run.header, read_table(path("soutput.xls")), read_cell_kinds(path("diag.xls")),
                             path("soutput.xls"), path("diag.xls"))
    return convergence_figure(pass_lines(run))


def main(argv=None):
    args = argument_parser().parse_args(argv)
    if MISSING:
        print(f"tcfreq-plot: the Python module {MISSING} is missing for {sys.executable}; it needs numpy and "
              "matplotlib (Debian: apt-get install python3-numpy python3-matplotlib, then run it with "
              "/usr/bin/python3)", file=sys.stderr)
        return 1
    try:
        run = read_run_file(os.path.join(args.run_dir, "output.txt"))
        os.makedirs(args.out_dir, exist_ok=True)
    except PlotError as e:
        print(f"tcfreq-plot: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"tcfreq-plot: cannot make the folder {args.out_dir}: {e.strerror}", file=sys.stderr)
        return 1

    failed = False
    for name in args.only:
        target = os.path.join(args.out_dir, f"{name}.png")
        try:
            fig = draw(name, run, args.run_dir)
            fig.savefig(target, dpi=DPI)
        except PlotError as e:
            print(f"tcfreq-plot: {name}.png not drawn: {e}", file=sys.stderr)
            failed = True
            continue
        except OSError as e:
            print(f"tcfreq-plot: cannot write {target}: {e.strerror}", file=sys.stderr)
            failed = True
            continue
        print(f" wrote {target}")
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
    except Exception as e:
        print(f"tcfreq-plot: unexpected error ({type(e).__name__}): {e}", file=sys.stderr)
        sys.exit(1)
