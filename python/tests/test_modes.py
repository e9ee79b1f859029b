"""The coil's own modes in the tools: modes.png from a --modes run's modes.txt, and tcfreq-design --modes on the
first mode's figures. Every figure is the program's: the tests compare the pictures and the design's lines with
the files and summaries the built tcfreq wrote."""

import json
import re
import subprocess

import numpy as np
import pytest

from conftest import REAL, run_plot, run_tool, worked_example_answers
from tcfreq_tools import pictures as tp
from tcfreq_tools.modes_picture import read_modes
from tcfreq_tools.results import ResultError, read_run_file


def modes_solve(folder, text):
    folder.mkdir(parents=True)
    (folder / "input.txt").write_text(text)
    done = subprocess.run([REAL, "--modes", "--no-wait", "--summary", "summary.json"], cwd=folder,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    assert done.returncode == 0, done.stderr
    return json.loads((folder / "summary.json").read_text())


@pytest.fixture(scope="module")
def modes_run(tmp_path_factory, real_tcfreq):
    """The worked example solved with tcfreq --modes at grid size 100 (10 segments)."""
    folder = tmp_path_factory.mktemp("modes") / "run"
    modes_solve(folder, worked_example_answers({1: 100}))
    return folder


def line_of(fig, gid):
    found = [line for ax in fig.axes for line in ax.get_lines() if line.get_gid() == gid]
    assert len(found) == 1, gid
    return found[0]


def test_modes_png_draws_the_programs_modes_along_the_winding(modes_run, tmp_path):
    done = run_plot(modes_run, "-o", tmp_path)
    assert done.returncode == 0, done.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["convergence.png", "field.png", "modes.png", "stress.png"]

    table = np.loadtxt(modes_run / "modes.txt", skiprows=1)
    fig = tp.draw("modes", read_run_file(str(modes_run / "output.txt")), str(modes_run))
    first = line_of(fig, "mode-1")
    assert list(first.get_ydata()) == list(table[:, 1])  # heights in the answers' unit, base to top
    assert list(first.get_xdata()) == list(table[:, 3])  # as the program normalised it, 1 at the top
    for mode, column in ((2, 4), (3, 5)):  # the overtones over their largest
        assert np.allclose(line_of(fig, f"mode-{mode}").get_xdata(), table[:, column] / np.abs(table[:, column]).max())
    assert list(line_of(fig, "current-1").get_xdata()) == list(table[:, 6])
    assert list(line_of(fig, "cubic").get_xdata()) == list(table[:, 7])
    assert "10 segments" in fig._suptitle.get_text()


def test_the_convergence_of_a_modes_run_is_its_one_solves_figures(modes_run):
    # A direct solve has no passes to draw: its lumped figure and its first mode, as the program wrote them.
    summary = json.loads((modes_run / "summary.json").read_text())
    run = read_run_file(str(modes_run / "output.txt"))
    fig = tp.draw("convergence", run, str(modes_run), converged=True, summary=summary)
    assert "sweeps" not in fig._suptitle.get_text() and "--modes" in fig._suptitle.get_text()
    assert not [ax for ax in fig.axes if ax.get_lines()]
    said = [t.get_text() for ax in fig.axes for t in ax.texts]
    assert said[1] == (f"first mode (the summary's modes): C_eff = {summary['modes']['C_eff_pF']:.5f} pF, "
                       f"F = {summary['modes']['F_Hz'][0]:.2f} Hz")
    assert f"C = {summary['C_pF']:.5f} pF" in said[0]


def test_modes_png_needs_modes_txt(modes_run, tmp_path):
    # A run without modes.txt draws its three pictures by default, and refuses modes.png when asked for it.
    plain = tmp_path / "plain"
    plain.mkdir()
    for name in ("output.txt", "diag.xls", "voutput.xls", "soutput.xls"):
        (plain / name).write_bytes((modes_run / name).read_bytes())
    done = run_plot(plain, "-o", tmp_path / "three")
    assert done.returncode == 0, done.stderr
    assert not (tmp_path / "three" / "modes.png").exists()
    done = run_plot(plain, "-o", tmp_path / "none", "--only", "modes")
    assert done.returncode == 1 and "modes.png not drawn" in done.stderr and "modes.txt" in done.stderr
    # A modes.txt cut short is named with its line.
    text = (modes_run / "modes.txt").read_text()
    (plain / "modes.txt").write_text(text[: text.rindex("\t", 0, text.index("\n", 200))])
    with pytest.raises(ResultError, match=r"modes.txt line \d+: not a line of 8 numbers"):
        read_modes(str(plain / "modes.txt"))


FIGURES = r"C_eff=(\d+\.\d{5}) pF  F1=(\d+\.\d\d) Hz"


def test_design_parts_on_the_first_mode(real_tcfreq, tmp_path):
    """parts works on the first mode by default: each line is the modes solve of the same answers by hand, and the
    primary's effect is the first mode's."""
    run_dir = tmp_path / "coil"
    run_dir.mkdir()
    (run_dir / "input.txt").write_text(worked_example_answers())
    done = run_tool("TCFREQ_DESIGN", "tcfreq_design.py", "parts", run_dir, "--grid", 150, tcfreq=REAL)
    assert done.returncode == 0, done.stderr
    assert "tcfreq --modes at grid size 150" in done.stdout and "C is the first mode's C_eff" in done.stdout
    found = {}
    for start, text in (("as answered", worked_example_answers({1: 150})),
                        ("without terminals", worked_example_answers({1: 150}, bare=True)),
                        ("without primary and strike rail", worked_example_answers({1: 150, 7: 60, 8: 0}))):
        modes = modes_solve(tmp_path / start.replace(" ", "-"), text)["modes"]
        said = re.search(f"^{start}: {FIGURES}$", done.stdout, re.M)
        assert said and said.groups() == (f"{modes['C_eff_pF']:.5f}", f"{modes['F_Hz'][0]:.2f}"), start
        found[start] = modes["F_Hz"][0]
    with_it, without = found["as answered"], found["without primary and strike rail"]
    assert (f" and F1 by {with_it - without:+.2f} Hz ({100 * (with_it - without) / without:+.2f} %)"
            in done.stdout), done.stdout
    assert (run_dir / "design" / "grid-150-modes" / "as-answered" / "modes.txt").exists()
