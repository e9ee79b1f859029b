"""The convergence study: the ladder of solves, their folders and reuse, the CSV, the final line and the errors.

Most tests run a stand-in for `tcfreq --converged` (fake_tcfreq.py: the program's header and scale, and a
capacitance of a known formula of the cell size); one runs the built tcfreq at small grid sizes once it has the
option.
"""

import csv
import math
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

from conftest import PLOT_DIR, WORKED_EXAMPLE
from fake_tcfreq import FAKE_LIMIT, FAKE_SHORTFALL, FAKE_SLOPE
from tcfreq_tools.study import Coil, StudyError, answers_for_grid, parse_grids

FINAL_LINE = re.compile(r"^extrapolated: C=(\d+\.\d{4}) \+- (\d+\.\d{4}) pF  F=(\d+\.\d) \+- (\d+\.\d) Hz$")
GRIDS = "100,150,200,300"


def converge_command():
    built = os.environ.get("TCFREQ_CONVERGE")
    return [os.path.abspath(built)] if built else [sys.executable, str(PLOT_DIR / "tcfreq_converge.py")]


def run_converge(*args, tcfreq, env=None):
    environment = dict(os.environ, TCFREQ_BINARY=str(tcfreq), **(env or {}))
    return subprocess.run(converge_command() + [str(a) for a in args], capture_output=True, text=True,
                          env=environment, timeout=1200)


@pytest.fixture
def fake(tmp_path):
    """The stand-in as an executable named tcfreq, and the log of its runs."""
    folder = tmp_path / "bin"
    folder.mkdir()
    program = folder / "tcfreq"
    program.write_text(f"#!{sys.executable}\n" + (Path(__file__).parent / "fake_tcfreq.py").read_text())
    program.chmod(0o755)
    log = tmp_path / "runs.log"
    return program, log


@pytest.fixture
def run_dir(tmp_path):
    folder = tmp_path / "coil"
    folder.mkdir()
    (folder / "input.txt").write_text(WORKED_EXAMPLE.read_text())
    return folder


def runs(log):
    return log.read_text().split("\n")[:-1] if log.exists() else []


def test_a_study_with_the_stand_in(fake, run_dir):
    program, log = fake
    done = run_converge(run_dir, "--grids", GRIDS, "--plain-runs-up-to", "150", tcfreq=program,
                        env={"FAKE_TCFREQ_LOG": str(log)})
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert runs(log) == ["grid 100", "grid 100 plain", "grid 150", "grid 150 plain", "grid 200", "grid 300"]

    # One progress line per solve, with its cells, sweeps, C, F and time; the time left until the last.
    progress = [line for line in lines if line.startswith(" grid ")]
    assert len(progress) == 4
    assert re.match(r"^ grid +100: 53 x 85 cells, 2417 sweeps, C=\d+\.\d{5} pF, F=\d+\.\d{2} Hz, \d+\.\d s; "
                    r"plain run 2417 sweeps, C=\d+\.\d{5} pF, \d+\.\d s; about .* to go$", progress[0])
    assert "plain" not in progress[2] and "to go" not in progress[-1]

    # The folders: the answers with the grid size replaced, comments kept, and the solve's own files.
    out = run_dir / "convergence"
    original = (run_dir / "input.txt").read_text().splitlines()
    for grid in GRIDS.split(","):
        answers = (out / f"grid-{grid}" / "input.txt").read_text().splitlines()
        assert answers == [grid if line == "500" else line for line in original]
        assert (out / f"grid-{grid}" / "output.txt").exists()
        plain = out / f"grid-{grid}" / "plain"
        assert plain.exists() == (int(grid) <= 150)
        if plain.exists():
            assert (plain / "input.txt").read_text().splitlines() == answers

    # The stand-in's capacitance is linear in the cell size: the limit comes out with a small uncertainty.
    m = FINAL_LINE.match(lines[-1])
    assert m, lines[-1]
    c, dc, f, df = map(float, m.groups())
    assert abs(c - FAKE_LIMIT) <= dc < 0.002
    coil = Coil(100, 1.0, False, 96, 60, 4.5, 25)
    assert f == pytest.approx(coil.frequency(c), abs=0.05)
    # dc is printed to 0.00005 pF, which is 0.45 Hz of F here.
    assert df == pytest.approx(coil.frequency(c) * dc / c / 2, abs=0.5)

    with open(out / "convergence.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert [r["grid_size"] for r in rows] == GRIDS.split(",") + ["extrapolated"]
    for r in rows[:-1]:
        cap = FAKE_LIMIT * (1 + FAKE_SLOPE * float(r["cell_size_in"]))
        assert float(r["C_pF"]) == pytest.approx(cap, abs=1e-5)
        assert r["reused"] == "no"
        if int(r["grid_size"]) <= 150:
            short = cap * (1 - FAKE_SHORTFALL * (int(r["grid_size"]) / 500) ** 2)
            assert float(r["C_plain_run_pF"]) == pytest.approx(short, abs=1e-5)
        else:
            assert r["C_plain_run_pF"] == ""
    assert (rows[-1]["C_pF"], rows[-1]["C_uncertainty_pF"]) == m.groups()[:2]
    assert (rows[-1]["F_Hz"], rows[-1]["F_uncertainty_Hz"]) == m.groups()[2:]
    assert (out / "convergence.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_finished_solves_that_match_their_answers_are_reused(fake, run_dir, tmp_path):
    program, log = fake
    env = {"FAKE_TCFREQ_LOG": str(log)}
    out = tmp_path / "study"

    def study(grids):
        done = run_converge(run_dir, "--grids", grids, "--plain-runs-up-to", "100", "-o", out, tcfreq=program, env=env)
        assert done.returncode == 0, done.stderr
        return done.stdout.splitlines()

    study("100,150,200")
    assert runs(log) == ["grid 100", "grid 100 plain", "grid 150", "grid 200"]
    lines = study("100,150,200,300")
    assert runs(log)[4:] == ["grid 300"]
    assert lines[1].count("reused") == 2 and sum(line.count("reused") for line in lines) == 4

    # A solve whose output.txt changed since, and all solves of changed answers, run again.
    with open(out / "grid-150" / "output.txt", "a") as f:
        f.write("  3000   C=1.00000       Err%=0.000000       F=1.00\n")
    study("100,150,200")
    assert runs(log)[5:] == ["grid 150"]
    (run_dir / "input.txt").write_text(WORKED_EXAMPLE.read_text().replace("\n25\n", "\n30\n"))
    study("100,150,200")
    assert runs(log)[6:] == ["grid 100", "grid 100 plain", "grid 150", "grid 200"]
    with open(out / "convergence.csv", newline="") as table:
        assert [r["reused"] for r in csv.DictReader(table)] == ["no", "no", "no", ""]


def answers_with(**changes):
    """The worked example's answers with some answer lines replaced, by their line in the file."""
    lines = WORKED_EXAMPLE.read_text().splitlines()
    answer_at = [i for i, line in enumerate(lines) if not line.startswith("*")]
    for number, value in changes.items():
        lines[answer_at[int(number[1:]) - 1]] = value
    return "\n".join(lines) + "\n"


@pytest.mark.parametrize("answers, env, grid, said", [
    (None, {}, None, "input.txt: no such file"),
    (answers_with(a4="-96"), {}, 100, "tcfreq: the arrangement in input.txt cannot be computed; change input.txt "
     "as the message above says [its last console line: The answers ask for a ceiling at no height at all.]"),
    (answers_with(a4="96"), {"FAKE_TCFREQ_FAIL_AT": "150"}, 150,
     "tcfreq: cannot add the pass line to output.txt: No space left on device"),
], ids=["no input.txt", "answers refused", "a run fails"])
def test_errors_name_the_grid_size_and_tcfreqs_message(fake, run_dir, answers, env, grid, said):
    program, _ = fake
    if answers is None:
        (run_dir / "input.txt").unlink()
    else:
        (run_dir / "input.txt").write_text(answers)
    done = run_converge(run_dir, "--grids", "100,150,200", tcfreq=program, env=env)
    assert done.returncode == 1
    message = done.stderr.strip()
    assert message.startswith("tcfreq-converge: ") and said in message, message
    if grid:
        assert f"grid size {grid}: tcfreq --converged failed (exit status 1)" in message
    else:
        assert done.stdout == "" and not (run_dir / "convergence").exists()
    assert "extrapolated" not in done.stdout
    # The solves finished before the failure stay, ready to be reused.
    out = run_dir / "convergence"
    finished = sorted(p.parent.name for p in out.glob("grid-*/study-solve.txt")) if out.exists() else []
    assert finished == (["grid-100"] if grid == 150 else [])


def test_a_missing_tcfreq_and_a_bad_ladder(run_dir, tmp_path):
    done = run_converge(run_dir, tcfreq=tmp_path / "nowhere" / "tcfreq")
    assert done.returncode == 1 and "cannot find the program tcfreq" in done.stderr
    for grids in ("100,200", "100,50,200", "100,1e3,200", "100,100,200"):
        done = run_converge(run_dir, "--grids", grids, tcfreq=tmp_path)
        assert done.returncode == 2 and "--grids" in done.stderr, grids


def test_parts_of_the_ladder():
    assert parse_grids(" 700,250, 500,250") == [250, 500, 700]
    # The grid size replaced, every other byte kept: comments, line ends, a last line without one.
    text = "* a comment \xb0\r\n*\r\n150.5 cells\r\n3".encode("latin-1")
    assert answers_for_grid(text, 1000) == "* a comment \xb0\r\n*\r\n1000\r\n3".encode("latin-1")
    assert answers_for_grid(b"500", 250) == b"250\n"
    with pytest.raises(StudyError, match="no answer line"):
        answers_for_grid(b"* only\n* comments\n", 100)
    # The worked example at grid size 500: 28 / 4.5 cells per inch, walls at 373 cells, the ceiling at 597.
    coil = Coil(500, 1.0, False, 96, 60, 4.5, 25)
    assert coil.cells_per_unit() == pytest.approx(28 / 4.5, rel=1e-15)
    assert coil.cells() == (373, 597)
    # The program's frequency: 50 mH and 20 pF give 159154.9375 Hz as a float; a bare coil's factor 0.932.
    assert Coil(500, 1.0, False, 96, 60, 4.5, 50).frequency(20) == pytest.approx(159154.9375, abs=0.01)
    bare = Coil(500, 1.0, True, 96, 60, 4.5, 50).frequency(20)
    assert bare == pytest.approx(159154.94 / math.sqrt(0.93213552), rel=1e-7)


def tcfreq_has_converged(binary):
    """Whether the program's --help names the option; a program without options would start its dialogue, and
    in an empty folder with no input it stops at once."""
    if not Path(binary).exists():
        return False
    with tempfile.TemporaryDirectory() as empty:
        try:
            done = subprocess.run([binary, "--help"], cwd=empty, stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, timeout=20, start_new_session=True)
        except subprocess.TimeoutExpired:
            return False
    return "--converged" in done.stdout + done.stderr


REAL = os.path.abspath(os.environ.get("TCFREQ_BINARY", PLOT_DIR.parent / "build" / "tcfreq"))


@pytest.mark.skipif(not tcfreq_has_converged(REAL), reason="the built tcfreq has no --converged yet")
def test_a_study_with_the_built_tcfreq(run_dir):
    done = run_converge(run_dir, "--grids", GRIDS, "--plain-runs-up-to", "150", tcfreq=REAL)
    assert done.returncode == 0, done.stderr
    out = run_dir / "convergence"
    with open(out / "convergence.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert [r["grid_size"] for r in rows] == GRIDS.split(",") + ["extrapolated"]
    for r in rows[:-1]:
        folder = out / f"grid-{r['grid_size']}"
        for name in ("input.txt", "output.txt", "diag.xls", "voutput.xls", "soutput.xls", "StressMax.txt"):
            assert (folder / name).exists(), (folder, name)
        # The cells and the frequency as the program has them.
        kinds = (folder / "diag.xls").read_text().splitlines()
        assert (len(kinds[0].split()), len(kinds)) == (2 * int(r["wall_cells"]) + 1, int(r["ceiling_cells"]) + 1)
        coil = Coil(float(r["grid_size"]), 1.0, False, 96, 60, 4.5, 25)
        freq, cap = coil.frequency(float(r["C_pF"])), float(r["C_pF"])
        # C is printed to 0.000005 pF, F rounded to a float (steps of 1/32 Hz here).
        assert float(r["F_Hz"]) == pytest.approx(freq, abs=freq * 5e-6 / cap / 2 + 0.02)
    assert FINAL_LINE.match(done.stdout.splitlines()[-1])

    # The plain run approaches its figure from above and stops short of it: the converged figure is not above the
    # plain run's, and close to it at these sizes.
    for r in rows[:2]:
        assert 0 <= float(r["C_plain_run_pF"]) - float(r["C_pF"]) < 1e-3 * float(r["C_pF"])

    again = run_converge(run_dir, "--grids", GRIDS, "--plain-runs-up-to", "150", tcfreq=REAL)
    assert again.returncode == 0, again.stderr
    assert sum(line.count("reused") for line in again.stdout.splitlines()) == 6
    assert again.stdout.splitlines()[-1] == done.stdout.splitlines()[-1]
