"""transfer.png from the firing of tcfreq --modes with a charged tank: the picture draws the program's samples and
marks the first notch and the first peak where the run's summary gives them."""

import json
import subprocess

import numpy as np
import pytest

from conftest import REAL, run_plot, worked_example_answers
from tcfreq_tools import pictures as tp
from tcfreq_tools.results import ResultError, read_run_file
from tcfreq_tools.transfer_picture import read_transfer


@pytest.fixture(scope="module")
def firing_run(tmp_path_factory, real_tcfreq):
    """The worked example at grid size 100 fired from 20 kV with a 12 nF tank on twelve turns of 1/4 in tube."""
    folder = tmp_path_factory.mktemp("firing") / "run"
    folder.mkdir(parents=True)
    (folder / "input.txt").write_text(worked_example_answers({1: 100}))
    done = subprocess.run([REAL, "--modes", "--no-wait", "--summary", "summary.json", "--primary-turns", "12",
                           "--primary-wire", "0.25", "--tank-capacitance", "12", "--primary-voltage", "20",
                           "--duration", "50"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=600)
    assert done.returncode == 0, done.stderr
    return folder


def line_of(fig, gid):
    found = [line for ax in fig.axes for line in ax.get_lines() if line.get_gid() == gid]
    assert found, gid
    return found


def test_transfer_png_draws_the_firing_and_marks_its_first_notch(firing_run, tmp_path):
    done = run_plot(firing_run, "-o", tmp_path)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "transfer.png").exists()
    summary = json.loads((firing_run / "summary.json").read_text())
    firing = summary["circuit"]["primary"]["firing"]
    fig = tp.draw("transfer", read_run_file(str(firing_run / "output.txt")), str(firing_run), summary=summary)
    table = np.loadtxt(firing_run / "transfer.csv", delimiter=",", skiprows=1)
    current = line_of(fig, "primary-current")[0]
    assert np.array_equal(current.get_xdata(), table[:, 0])
    assert np.array_equal(current.get_ydata(), table[:, 1])
    assert np.array_equal(line_of(fig, "top-voltage")[0].get_ydata(), table[:, 3] / 1e3)
    notches = line_of(fig, "first-notch")
    assert len(notches) == 2 and all(n.get_xdata()[0] == firing["notch_us"] for n in notches)
    peak = line_of(fig, "first-peak")[0]
    assert abs(peak.get_ydata()[0]) == firing["peak_kV"]


def test_a_transfer_csv_cut_short_is_refused(tmp_path):
    (tmp_path / "transfer.csv").write_text("t_us,primary_A,tank_V,top_V,primary_J,secondary_J\n0,0,1,0,1,0\n")
    with pytest.raises(ResultError, match="fewer than two samples"):
        read_transfer(str(tmp_path / "transfer.csv"))
    (tmp_path / "transfer.csv").write_text("time,current\n0,0\n")
    with pytest.raises(ResultError, match="not a transfer.csv"):
        read_transfer(str(tmp_path / "transfer.csv"))
