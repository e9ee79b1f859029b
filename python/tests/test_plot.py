import json
import math
import os
import re
import struct
import subprocess
from pathlib import Path

import matplotlib
import numpy as np
import pytest
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.colors import LogNorm, Normalize, to_rgb

from tcfreq_tools import pictures as tp
from tcfreq_tools.canvas import PIXELS
from tcfreq_tools.answers import ask_program
from tcfreq_tools.layout import full_grid_geometry
from tcfreq_tools.results import ProgramLayout, pass_lines, program_layout, read_cell_kinds, read_run_file
from conftest import REAL, PASS_LINES, mirrored, run_plot, worked_example_answers, write_output, write_table


def png_size(path):
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", data[16:24])


def asked(folder):
    """What the built program says of the answers in folder: their unit, cells and layout."""
    return program_layout(ask_program(REAL, str(folder)), "tcfreq --answers")


def hand_made(unit, name, wall):
    """What the program would say of the hand-made run's answers: walls 3 cells away."""
    return ProgramLayout(unit, name, wall / 3, {"wall": 3, "ceiling": 4}, [], [])


def figure_of(name, folder, program=None):
    run = read_run_file(os.path.join(folder, "output.txt"))
    run.header.program = program
    return tp.draw(name, run, str(folder))


def artist(fig, gid):
    found = [line for ax in fig.axes for line in ax.get_lines() if line.get_gid() == gid]
    assert len(found) == 1, gid
    return found[0]


def test_real_run_gives_three_pictures_of_fixed_size(real_run, tmp_path):
    # RUN_DIR defaults to the current folder; a run without modes.txt has no modes.png (test_modes.py).
    done = run_plot("-o", tmp_path / "pictures", cwd=real_run)
    assert done.returncode == 0, done.stderr
    for name in ("field", "stress", "convergence"):
        assert png_size(tmp_path / "pictures" / f"{name}.png") == PIXELS[name], name


def test_real_run_pictures_agree_with_the_run(real_run):
    program = asked(real_run)
    for name in ("field", "stress"):
        ax = figure_of(name, real_run, program).axes[0]
        assert ax.get_xlim() == pytest.approx((-60.0, 60.0)), name
        assert ax.get_ylim() == pytest.approx((0.0, 96.0)), name

    stress = figure_of("stress", real_run, program)
    largest = float((real_run / "StressMax.txt").read_text())
    assert f"{largest:.6f} V/in" in stress.axes[0].get_title()

    passes = (real_run / "output.txt").read_text().splitlines()[25:]
    sweeps = artist(figure_of("convergence", real_run), "capacitance").get_xdata()
    assert list(sweeps) == [1000 * (i + 1) for i in range(len(passes))]


def test_axes_follow_the_header_in_the_users_unit(small_run):
    write_output(small_run, ceiling=0.2032, wall=0.1524, mult=39.370079)
    for name in ("field", "stress"):
        ax = figure_of(name, small_run, hand_made("m", "metres", 0.1524)).axes[0]
        assert ax.get_xlim() == pytest.approx((-0.1524, 0.1524))
        assert ax.get_ylim() == pytest.approx((0.0, 0.2032))
        assert "(m)" in ax.get_xlabel() and "(m)" in ax.get_ylabel()


@pytest.mark.parametrize("mult, name, unit", [(0.393701, "centimetres", "cm"), (12.0, "feet", "ft"),
                                              (1.0, "inches", "in")])
def test_stress_is_drawn_in_volts_per_unit_of_the_answers(small_run, mult, name, unit):
    # soutput.xls holds volts per inch; its largest value here is 0.9.
    write_output(small_run, ceiling=8, wall=6, mult=mult)
    fig = figure_of("stress", small_run, hand_made(unit, name, 6))
    exact = {"cm": 0.393700787402, "ft": 12.0, "in": 1.0}[unit]
    assert f"Field stress in V/{unit} " in fig.axes[0].get_title() and f"positions in {name}" in fig.axes[0].get_title()
    assert f"largest {0.9 * exact:.6f} V/{unit} at" in fig.axes[0].get_title()
    assert fig.axes[1].get_ylabel().startswith(f"stress (V/{unit})")
    assert fig.axes[1].get_ylim()[1] == pytest.approx(0.9 * exact)


def test_gauss_contour_is_one_closed_line_through_its_cells(small_run):
    half = [[0, 0, 0, 0], [-1, -1, 0, 0], [0, -1, 0, 0], [-1, -1, 1, 0], [0, 0, 0, 0]]
    write_table(small_run / "diag.xls", mirrored(half), "%d ")
    ring = artist(figure_of("field", small_run), "gauss-ring")
    points = list(zip(ring.get_xdata(), ring.get_ydata()))
    # Cells are 2 in square; rows from the ceiling (8 in) down.
    assert set(points) == {(0, 6), (-2, 6), (2, 6), (-2, 4), (2, 4), (0, 2), (-2, 2), (2, 2)}
    assert points[0] == points[-1]
    steps = [math.dist(a, b) for a, b in zip(points, points[1:])]
    assert max(steps) <= math.hypot(2, 2)


def colours_at(fig, points):
    """The rendered colour of the picture at each point given in the axes' units."""
    canvas = FigureCanvasAgg(fig)
    canvas.draw()
    pixels = np.asarray(canvas.buffer_rgba())[..., :3] / 255
    ax = fig.axes[0]
    found = []
    for x, y in points:
        px, py = ax.transData.transform((x, y))
        found.append(tuple(pixels[int(round(pixels.shape[0] - py)), int(round(px))]))
    return found


def test_conductors_are_painted_solid_over_their_whole_cells(small_run):
    conductor = to_rgb(tp.CONDUCTOR_COLOUR)
    # Cells are 2 in square; look near the corners of each, where a misplaced grid shows first.
    near_corners = lambda x, y: [(x + dx, y + dy) for dx in (-0.8, 0.8) for dy in (-0.8, 0.8)]
    inside = [p for cell in ((0, 4), (2, 4), (-2, 4), (0, 2)) for p in near_corners(*cell)]
    outside = [p for cell in ((4, 4), (2, 2), (0, 6), (-2, 2)) for p in near_corners(*cell)]
    colours = colours_at(figure_of("field", small_run), inside + outside)
    assert colours[:len(inside)] == [pytest.approx(conductor, abs=0.01)] * len(inside)
    assert all(c != pytest.approx(conductor, abs=0.01) for c in colours[len(inside):])


# soutput.xls of a grid with walls 4 cells (8 in) away and a ceiling 4 cells (4 in) high: rows for heights 3, 2, 1
# in, columns for radii 3, 2, 1, 1, 2, 3 cells (6, 4, 2, 2, 4, 6 in), axis side in the middle.
@pytest.mark.parametrize("peaks, marks", [
    ([(0, 0)], [(-6, 3)]),
    ([(2, 5)], [(6, 1)]),
    ([(1, 2), (1, 3)], [(-2, 2), (2, 2)]),
    # A tie between cells that are not mirror images: the first in the file, as the program scans.
    ([(2, 1), (0, 4)], [(4, 3)]),
])
def test_largest_stress_is_marked_at_its_cell(tmp_path, peaks, marks):
    stress = np.full((3, 6), 0.25)
    for row, col in peaks:
        stress[row, col] = 1234.5
    write_output(tmp_path, ceiling=4, wall=8)
    write_table(tmp_path / "soutput.xls", stress, "%f ")
    write_table(tmp_path / "diag.xls", np.zeros((5, 9), int), "%d ")
    fig = figure_of("stress", tmp_path)
    mark = artist(fig, "stress-max")
    assert list(zip(mark.get_xdata(), mark.get_ydata())) == pytest.approx(marks)
    top = tuple(matplotlib.colormaps["inferno"](1.0)[:3])
    assert colours_at(fig, marks) == [pytest.approx(top, abs=0.01)] * len(marks)
    x, y = marks[0]
    # Without the program's word on the answers, positions are in units of the header's scale.
    unit = "units of 1 in"
    assert f"largest 1234.500000 V/{unit} at radius {abs(x):g} {unit}, height {y:g} {unit}" in fig.axes[0].get_title()


@pytest.mark.parametrize("low, norm", [(0.5, Normalize), (0.001, LogNorm), (0.0, Normalize)])
def test_stress_colours_turn_logarithmic_for_a_wide_range(tmp_path, low, norm):
    stress = np.array([[low, 2.0, 2.0, low], [3.0, 10.0, 10.0, 3.0]])
    write_output(tmp_path, ceiling=3, wall=3)
    write_table(tmp_path / "soutput.xls", stress, "%f ")
    write_table(tmp_path / "diag.xls", np.zeros((4, 7), int), "%d ")
    image = figure_of("stress", tmp_path).axes[0].get_images()[0]
    assert type(image.norm) is norm


def test_convergence_takes_every_pass_line_including_odd_figures(small_run):
    passes = PASS_LINES + ("  3000   C=0.00000       Err%=-100.000000       F=inf\n"
                           "  4000   C=1.50000       Err%=-nan       F=1000.00\n"
                           "1000000   C=1.50000       Err%=0.000000       F=1000.00\n")
    write_output(small_run, ceiling=8, wall=6, passes=passes)
    fig = figure_of("convergence", small_run)
    assert list(artist(fig, "capacitance").get_xdata()) == [1000, 2000, 3000, 4000, 1000000]
    assert list(artist(fig, "capacitance").get_ydata()) == [0.11835, 1.22076, 0.0, 1.5, 1.5]
    # The size of the change; an undefined change and one printed as 0 have no place on the log scale.
    change = artist(fig, "change").get_ydata()
    assert list(change[:3]) == [11735.066406, 931.47937, 100.0] and np.isnan(change[3:]).all()
    fell = artist(fig, "change-fell")
    assert list(fell.get_xdata()) == [3000] and list(fell.get_ydata()) == [100.0]


def test_pass_lines_with_figures_padded_to_their_width_are_read(small_run):
    # The program's widths pad a short figure with blanks after its '=': the first pass of a converged solve at
    # grid size 2000 prints F=   0.00, and an undefined change prints Err%= nan.
    passes = ("  1000   C=-12.85750       Err%=-1285849.750000       F=   0.00\n"
              "  2000   C=nan       Err%= nan       F=    nan\n"
              "12000000   C=1.22076       Err%=0.000001       F=911033.75\n")
    write_output(small_run, ceiling=8, wall=6, passes=passes)
    read = [(p.sweeps, p.cap_pf, p.change, p.freq) for p in pass_lines(read_run_file(small_run / "output.txt"))]
    assert read[0] == (1000, -12.8575, -1285849.75, 0.0) and read[2] == (12000000, 1.22076, 0.000001, 911033.75)
    assert read[1][0] == 2000 and all(math.isnan(v) for v in read[1][1:])
    assert list(artist(figure_of("convergence", small_run), "capacitance").get_xdata()) == [1000, 2000, 12000000]


def test_a_last_change_below_zero_stays_on_the_log_scale_and_is_marked(small_run):
    # A run may end on a pass whose capacitance fell a little, as the worked example does at grid size 120.
    passes = PASS_LINES + ("  3000   C=1.22070       Err%=-0.000011       F=911035.94\n")
    write_output(small_run, ceiling=8, wall=6, passes=passes)
    fig = figure_of("convergence", small_run)
    bottom = fig.axes[1]
    assert bottom.get_yscale() == "log"
    assert list(artist(fig, "change").get_ydata()) == [11735.066406, 931.47937, 0.000011]
    fell = artist(fig, "change-fell")
    assert list(zip(fell.get_xdata(), fell.get_ydata())) == [(3000, 0.000011)]
    low, high = bottom.get_ylim()
    assert low < 0.000011 < high
    # Where the run ended, as it printed it.
    assert list(artist(fig, "last-change").get_ydata()) == [0.000011] * 2


def test_a_run_that_falls_to_its_figure_marks_the_passes_that_rose(small_run):
    # The winding's own charge approaches its figure from above: the change is below zero from the second pass.
    passes = ("  1000   C=31.83500       Err%=100.000000       F=2925935.50\n"
              "  2000   C=21.22076       Err%=-33.341370       F=911033.75\n"
              "  3000   C=21.22100       Err%=0.001131       F=911030.75\n"
              "  4000   C=20.22076       Err%=-4.713370       F=933033.75\n"
              "  5000   C=20.22075       Err%=-0.000049       F=933033.80\n")
    write_output(small_run, ceiling=8, wall=6, passes=passes)
    fig = figure_of("convergence", small_run)
    assert list(artist(fig, "change").get_ydata()) == [100.0, 33.34137, 0.001131, 4.71337, 0.000049]
    rose = artist(fig, "change-rose")
    assert list(zip(rose.get_xdata(), rose.get_ydata())) == [(3000, 0.001131)]
    assert not [line for line in fig.axes[1].get_lines() if line.get_gid() == "change-fell"]
    assert "change -0.000049 %" in fig._suptitle.get_text()


def test_coil_outlines_follow_the_painted_winding_and_primary(real_run, tmp_path):
    program = asked(real_run)
    kinds = read_cell_kinds(real_run / "diag.xls")
    geo = full_grid_geometry(read_run_file(real_run / "output.txt").header, kinds.shape, "diag.xls")
    # The worked example at grid size 100: a winding of radius 2.25 in and 2 cells, 20 in long, 18 cells, painted
    # in 19 rows, the top one under the terminal.
    assert 18 <= len(program.winding) <= 19 and len(program.primary) > 5
    half = kinds[:, geo.wall_cells:]
    for col, row in program.winding + program.primary:
        # The Gauss ring may cross a conductor and mark its cell -1.
        assert half[geo.ceil_cells - row, col] in (1, -1), (col, row)
    fig = figure_of("stress", real_run, program)
    gids = {c.get_gid() for c in fig.axes[0].collections}
    assert {"winding-outline", "primary-outline", "conductor-edges"} <= gids
    # The command asks the program; without input.txt it draws no outlines, and says why.
    done = run_plot(real_run, "-o", tmp_path, "--only", "stress")
    assert done.returncode == 0 and done.stderr == "", done.stderr
    copy = tmp_path / "copy"
    copy.mkdir()
    for name in ("output.txt", "diag.xls", "soutput.xls"):
        (copy / name).write_bytes((real_run / name).read_bytes())
    done = run_plot(copy, "-o", tmp_path, "--only", "stress")
    assert done.returncode == 0 and "the winding and the primary are not outlined" in done.stderr
    assert "input.txt: no such file" in done.stderr


def rendered(fig):
    canvas = FigureCanvasAgg(fig)
    canvas.draw()
    return np.asarray(canvas.buffer_rgba())[..., :3] / 255


def conductor_pixels(fig, pixels, folder):
    """The colours of the pixels that lie wholly inside conductor cells and inside the room's frame, away from the
    circles of the largest stress (which are drawn over everything)."""
    run = read_run_file(folder / "output.txt")
    kinds = read_cell_kinds(folder / "diag.xls")
    geo = full_grid_geometry(run.header, kinds.shape, "diag.xls")
    ax = fig.axes[0]
    mark = artist(fig, "stress-max")
    marks = ax.transData.transform(np.column_stack([mark.get_xdata(), mark.get_ydata()]))
    height = pixels.shape[0]
    found = []
    for row, col in np.argwhere(kinds == 1):
        x, y = geo.x_of_full_column(col), geo.y_of_full_row(row)
        (x0, y0), (x1, y1) = ax.transData.transform([(x - geo.dx / 2, y - geo.dy / 2),
                                                    (x + geo.dx / 2, y + geo.dy / 2)])
        # The floor's cells reach half a cell below the frame, onto its line and its ticks.
        box = ax.bbox
        x0, y0, x1, y1 = max(x0, box.x0 + 2), max(y0, box.y0 + 2), min(x1, box.x1 - 2), min(y1, box.y1 - 2)
        if np.hypot(*(marks - [(x0 + x1) / 2, (y0 + y1) / 2]).T).min() < 16:
            continue
        # Pixel (i, j) covers x from j to j + 1 and y from height - i - 1 to height - i.
        cols = range(math.ceil(x0), math.floor(x1))
        rows = range(height - math.floor(y1), height - math.ceil(y0))
        found += [pixels[i, j] for i in rows for j in cols]
    return np.array(found)


def test_no_conductor_pixel_has_a_colour_of_the_stress_scale(real_run):
    fig = figure_of("stress", real_run)
    scale = matplotlib.colormaps[tp.STRESS_COLOURS](np.linspace(0, 1, 256))[:, :3]
    found = conductor_pixels(fig, rendered(fig), real_run)
    # Cells of about 7 pixels: the toroid, the leads, the winding and the primary.
    assert len(found) > 1000
    distance = np.sqrt(((found[:, None, :] - scale[None, :, :]) ** 2).sum(axis=2)).min(axis=1)
    assert distance.min() > 0.3


def densified(points, step=1.0):
    """The points of a polyline (in pixels) with further points put in so that none lies more than step apart."""
    pieces = [points[:1]]
    for a, b in zip(points, points[1:]):
        n = max(1, int(np.hypot(*(b - a)) / step))
        pieces.append(a + (b - a) * np.arange(1, n + 1)[:, None] / n)
    return np.concatenate(pieces)


@pytest.mark.parametrize("grid", [100, 120])
def test_equipotential_labels_overlap_nothing(worked_example, grid):
    folder = worked_example(grid)
    fig = figure_of("field", folder)
    canvas = FigureCanvasAgg(fig)
    canvas.draw()
    ax = fig.axes[0]
    renderer = canvas.get_renderer()
    labels = {t.get_text(): t.get_window_extent(renderer) for t in ax.texts}
    assert len(labels) >= 6, list(labels)

    def covers(text, points):
        """Whether a label's own (rotated) box holds one of the points."""
        angle = math.radians(text.get_rotation())
        text.set_rotation(0)
        width, height = text.get_window_extent(renderer).size
        text.set_rotation(math.degrees(angle))
        d = points - labels[text.get_text()].get_points().mean(axis=0)
        u = d[:, 0] * math.cos(angle) + d[:, 1] * math.sin(angle)
        v = -d[:, 0] * math.sin(angle) + d[:, 1] * math.cos(angle)
        return ((abs(u) < width / 2) & (abs(v) < height / 2)).any()

    # What a label must not cover: the other equipotentials, the Gauss ring, the conductors.
    lines = {c.get_gid().split()[1]: np.concatenate([densified(ax.transData.transform(p.vertices))
                                                     for p in c.get_paths() if len(p.vertices)])
             for c in ax.collections if (c.get_gid() or "").startswith("equipotential")}
    ring = densified(ax.transData.transform(np.column_stack(artist(fig, "gauss-ring").get_data())))
    run = read_run_file(folder / "output.txt")
    kinds = read_cell_kinds(folder / "diag.xls")
    geo = full_grid_geometry(run.header, kinds.shape, "diag.xls")
    rows, cols = np.nonzero(kinds == 1)
    conductors = ax.transData.transform(np.column_stack([geo.x_of_full_column(cols), geo.y_of_full_row(rows)]))
    ring = ring[np.isfinite(ring).all(axis=1)]
    for i, text in enumerate(ax.texts):
        box = labels[text.get_text()]
        assert ax.bbox.contains(box.x0, box.y0) and ax.bbox.contains(box.x1, box.y1), text
        assert not any(box.overlaps(labels[t.get_text()]) for t in ax.texts[i + 1:]), text
        for level, points in lines.items():
            assert level == text.get_text() or not covers(text, points), (text, level)
        assert not covers(text, ring), text
        assert not covers(text, conductors), text


def spoil(folder, name, edit):
    path = folder / name
    path.write_text(edit(path.read_text()))


MALFORMED = {
    "output.txt missing": (lambda d: (d / "output.txt").unlink(), [],
                           "output.txt: no such file"),
    "header without the wall": (lambda d: spoil(d, "output.txt", lambda t: t.replace(" Wall Distance", " Wall")), [],
                                "no 'Wall Distance' line"),
    "no pass lines": (lambda d: write_output(d, 8, 6, passes=""), ["--only", "convergence"],
                      "no pass lines yet"),
    "garbled pass line": (lambda d: write_output(d, 8, 6, passes=PASS_LINES + "  3000   C=\n"),
                          ["--only", "convergence"], "line 28: not a pass line"),
    "partial last pass line": (lambda d: write_output(d, 8, 6, passes=PASS_LINES + "  3000   C=1.5  Err%=1 F=1"),
                               ["--only", "convergence"], "line 28: the last pass line is partial"),
    "partial last row": (lambda d: spoil(d, "voutput.xls", lambda t: t[:-9]), ["--only", "field"],
                         "voutput.xls line 5: the last row is partial"),
    "rows of different length": (lambda d: spoil(d, "soutput.xls", lambda t: t.replace(" 0.400000 \n", " \n", 1)),
                                 ["--only", "stress"], "soutput.xls line 2: 3 values where line 1 has 4"),
    "a word in a table": (lambda d: spoil(d, "diag.xls", lambda t: "x" + t[1:]), ["--only", "field"],
                          "diag.xls line 1: 'x' is not a number"),
    "an unknown cell kind": (lambda d: spoil(d, "diag.xls", lambda t: "2" + t[1:]), ["--only", "field"],
                             "is not a cell kind"),
    "dumps of different runs": (lambda d: write_table(d / "voutput.xls", np.zeros((5, 9)), "%f "),
                                ["--only", "field"], "not from the same run"),
    "stress table cut at a row": (lambda d: spoil(d, "soutput.xls", lambda t: t.split("\n", 1)[1]),
                                  ["--only", "stress"], "cut short or from another run"),
    "soutput.xls missing": (lambda d: (d / "soutput.xls").unlink(), ["--only", "stress"],
                            "soutput.xls: no such file"),
    "empty table": (lambda d: (d / "voutput.xls").write_text(""), ["--only", "field"],
                    "voutput.xls: the file is empty"),
}


@pytest.mark.parametrize("case", MALFORMED)
def test_malformed_input_gives_a_message_and_fails(small_run, tmp_path, case):
    damage, options, message = MALFORMED[case]
    damage(small_run)
    done = run_plot(small_run, "-o", tmp_path / "out", *options)
    assert done.returncode == 1
    assert message in done.stderr
    assert "Traceback" not in done.stderr


def test_a_picture_that_fails_does_not_stop_the_others(small_run, tmp_path):
    (small_run / "soutput.xls").unlink()
    done = run_plot(small_run, "-o", tmp_path)
    assert done.returncode == 1 and "stress.png not drawn" in done.stderr
    assert sorted(p.name for p in tmp_path.glob("*.png")) == ["convergence.png", "field.png"]


def test_only_draws_the_named_pictures_into_a_new_folder(small_run, tmp_path):
    done = run_plot(small_run, "-o", tmp_path / "new" / "folder", "--only", "stress,field")
    assert done.returncode == 0, done.stderr
    assert sorted(p.name for p in (tmp_path / "new" / "folder").iterdir()) == ["field.png", "stress.png"]


@pytest.mark.parametrize("options, status, text", [
    (["--help"], 0, "usage: tcfreq-plot [-h] [-o OUT_DIR] [--only LIST] [--summary FILE] [RUN_DIR]"),
    (["--only", "field,heat"], 2, "choose from field, stress, efield, convergence, modes"),
])
def test_command_line(small_run, options, status, text):
    done = run_plot(*options, cwd=small_run)
    assert done.returncode == status
    assert text in done.stdout + done.stderr


def test_an_unfinished_run_says_so_and_a_finished_one_does_not(small_run, real_run):
    # The hand-made run's last pass changed C by 931 %: stopped long before it settled.
    title = figure_of("convergence", small_run)._suptitle.get_text()
    assert "NOT SETTLED: the last change is above the stop, 0.0001 %" in title
    fig = figure_of("convergence", real_run)
    assert "NOT SETTLED" not in fig._suptitle.get_text()
    assert list(artist(fig, "stop").get_ydata()) == [tp.SETTLED_CHANGE_PERCENT] * 2


def test_the_stop_is_the_programs(real_tcfreq):
    """The pictures' copy of the program's stop, held to the figure its --help states."""
    said = subprocess.run([real_tcfreq, "--help"], capture_output=True, text=True, timeout=60).stdout
    m = re.search(r"changes the capacitance by less than (\S+) percent", " ".join(said.split()))
    assert m and float(m.group(1)) == tp.SETTLED_CHANGE_PERCENT


def test_a_converged_solve_of_one_report_is_drawn_as_its_figures(real_tcfreq, tmp_path):
    (tmp_path / "input.txt").write_text(worked_example_answers({1: 100}))
    done = subprocess.run([real_tcfreq, "--converged", "--no-wait", "--summary", "summary.json"], cwd=tmp_path,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    assert done.returncode == 0, done.stderr
    summary = json.loads((tmp_path / "summary.json").read_text())
    # Its one report has no earlier one to change from: no change against the start's 0.001 pF.
    assert summary["passes"] == 1 and summary["last_change_percent"] is None
    done = run_plot(tmp_path, "-o", tmp_path / "pictures", "--only", "convergence")
    assert done.returncode == 0, done.stderr
    run = read_run_file(os.path.join(tmp_path, "output.txt"))
    fig = tp.draw("convergence", run, str(tmp_path), converged=True, summary=summary)
    title = fig._suptitle.get_text()
    assert "One converged solve" in title and f"after {summary['sweeps']} sweeps" in title
    assert "NOT SETTLED" not in title
    # No empty axes: the figures themselves, as the pass line has them.
    assert not [ax for ax in fig.axes if ax.get_lines()]
    last = pass_lines(run)[-1]
    assert [t.get_text() for ax in fig.axes for t in ax.texts] == [
        f"C = {last.cap_pf:.5f} pF, F = {last.freq:.2f} Hz (the pass line of output.txt)"]


def test_the_capacitance_scale_never_has_an_offset(small_run):
    # A converged solve's reports differ in the fifth digit: ticks of 0.0002 pF, which matplotlib would write as
    # an offset (+2.166e1) that reads as the figure.
    lines = "".join(f"{s:8d}   C={c:.5f}       Err%={e:f}       F={f:.2f}\n" for s, c, e, f in (
        (3000, 21.66512, 0.0, 227000.10), (6000, 21.66590, 0.0036, 226996.02), (9000, 21.66601, 0.0005, 226995.44)))
    write_output(small_run, 8, 6, passes=lines)
    for converged in (False, True):
        fig = figure_of("convergence", small_run) if not converged else tp.draw(
            "convergence", read_run_file(str(small_run / "output.txt")), str(small_run), converged=True)
        fig.draw_without_rendering()
        assert [ax.yaxis.get_offset_text().get_text() for ax in fig.axes] == ["", ""]
        assert [ax.xaxis.get_offset_text().get_text() for ax in fig.axes] == ["", ""]
        assert all("21.66" in t.get_text() for t in fig.axes[0].get_yticklabels() if t.get_text())


def converged_solve(folder, *extra):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "input.txt").write_text(worked_example_answers({1: 100}))
    done = subprocess.run([REAL, "--converged", *extra, "--no-wait", "--summary", "summary.json"], cwd=folder,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    assert done.returncode == 0, done.stderr
    return json.loads((folder / "summary.json").read_text())


def test_efield_png_draws_the_programs_field_magnitude_and_marks_the_breakout(real_tcfreq, tmp_path):
    summary = converged_solve(tmp_path / "breakout", "--breakout")
    # The files of the solve are those of a converged solve without --breakout, efield.xls beside them.
    converged_solve(tmp_path / "plain")
    for name in ("output.txt", "diag.xls", "voutput.xls", "soutput.xls", "StressMax.txt"):
        assert (tmp_path / "breakout" / name).read_bytes() == (tmp_path / "plain" / name).read_bytes(), name
    assert not (tmp_path / "plain" / "efield.xls").exists()

    done = run_plot(tmp_path / "breakout", "-o", tmp_path / "pictures")
    assert done.returncode == 0, done.stderr
    assert png_size(tmp_path / "pictures" / "efield.png") == PIXELS["efield"]
    run = read_run_file(str(tmp_path / "breakout" / "output.txt"))
    fig = tp.draw("efield", run, str(tmp_path / "breakout"), True, summary)
    magnitude = np.loadtxt(tmp_path / "breakout" / "efield.xls")
    assert magnitude.shape == np.loadtxt(tmp_path / "breakout" / "voutput.xls").shape
    image = fig.axes[0].get_images()[0].get_array()
    assert np.allclose(np.ma.filled(image, np.nan), np.maximum(magnitude, image.min()), equal_nan=True)
    [first] = summary["breakout"]
    circle = artist(fig, "surface-field-first")
    assert list(circle.get_xdata()) == [-first["at"]["radius_in"], first["at"]["radius_in"]]
    assert list(circle.get_ydata()) == [first["at"]["height_in"]] * 2
    scale = [line for line in fig.axes[1].get_lines() if line.get_gid() == "surface-field-scale-first"]
    assert list(scale[0].get_ydata()) == [1000 * first["field_kV_per_cm_per_kV"]] * 2
    title = fig.axes[0].get_title()
    assert f"breakout at {first['onset_top_kV']:.4g} kV" in title and f"{first['onset_kV_per_cm']:.4g} kV/cm" in title
    # Against the potentials of voutput.xls (six decimals): the central differences over a cell of cell_size
    # inches, 2.54 cm each, for 1 kV at the top (the worked example's top voltage is 1 V).
    volts = np.loadtxt(tmp_path / "breakout" / "voutput.xls")
    across = np.hypot((volts[1:-1, 2:] - volts[1:-1, :-2]) / 2, (volts[:-2, 1:-1] - volts[2:, 1:-1]) / 2)
    expected = across / (summary["cell_size_in"] * 2.54) * 1000
    assert summary["unit"] == "inches" and run.header.top_voltage == 1
    assert np.allclose(magnitude[1:-1, 1:-1], expected, rtol=0, atol=2e-3)
    assert expected.max() > 10


def test_stress_png_says_it_is_not_the_field(small_run):
    title = figure_of("stress", small_run).axes[0].get_title()
    assert "not the field's magnitude |E|" in title and "efield.png" in title
