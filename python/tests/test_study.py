"""The convergence study: the ladder of solves, their folders and reuse, the CSV, the final line and the errors.

Most tests run a stand-in for `tcfreq --converged --summary FILE` (fake_tcfreq.py: the program's header, scale and
summary, and a capacitance of a known formula of the cell size); one runs the built tcfreq on a bare coil at small
grid sizes once it has the options.
"""

import csv
import json
import math
import re

import pytest

from conftest import REAL, WORKED_EXAMPLE, run_tool, worked_example_answers
from fake_tcfreq import FAKE_LIMIT, FAKE_MODE_LIMIT, capacitance, mode_capacitance
from tcfreq_tools.solves import Solve, SolveError, assumed_scatter
from tcfreq_tools.study import DEFAULT_GRIDS, parse_grids

FINAL_LINE = re.compile(r"^extrapolated: C=(\d+\.\d{4}) \+- (\d+\.\d{4}) pF  F=(\d+\.\d) \+- (\d+\.\d) Hz$")
MODE_LINE = re.compile(r"^first mode extrapolated: C_eff=(\d+\.\d{4}) \+- (\d+\.\d{4}) pF  F1=(\d+\.\d) \+- "
                       r"(\d+\.\d) Hz$")
# A dozen grid sizes over a factor of three: a ladder that measures its scatter.
# The secondary's radius 4 to 15 cells, and 140 the same cells as 135.
GRIDS = "135,140,169,203,237,270,304,338,372,405,439,473,506"


def run_converge(*args, tcfreq, env=None):
    return run_tool("TCFREQ_CONVERGE", "tcfreq_converge.py", *args, tcfreq=tcfreq, env=env)


@pytest.fixture
def fake(fake_tcfreq, tmp_path):
    """The stand-in, and the log of its runs."""
    return fake_tcfreq, tmp_path / "runs.log"


def runs(log):
    return log.read_text().split("\n")[:-1] if log.exists() else []


def test_a_study_with_the_stand_in(fake, run_dir):
    program, log = fake
    done = run_converge(run_dir, "--grids", GRIDS, "--plain-runs-up-to", "170", tcfreq=program,
                        env={"FAKE_TCFREQ_LOG": str(log)})
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    grids = GRIDS.split(",")
    assert runs(log) == [f"grid {g}{kind}" for g in grids for kind in ("", " plain", " modes")
                         if kind != " plain" or int(g) <= 170]

    # One progress line per grid size, counted, with its cells, sweeps, C, F, the first mode's C_eff and F1 and
    # the times; the time left until the last.
    progress = [line for line in lines if line.startswith(" grid ")]
    assert len(progress) == len(grids)
    assert re.match(r"^ grid +135 \(1/13\): 107 x 171 cells, 2417 sweeps, C=\d+\.\d{5} pF, F=\d+\.\d{2} Hz, "
                    r"\d+\.\d s; first mode C_eff=\d+\.\d{5} pF, F1=\d+\.\d{2} Hz, \d+\.\d s; plain run 2417 sweeps, "
                    r"C=\d+\.\d{5} pF, \d+\.\d s; about .* to go$", progress[0])
    # 140 gives the program the same cells as 135: shown, not fitted twice.
    assert "the same cells as grid size 135, not fitted again" in progress[1]
    assert "plain" not in progress[3] and "to go" not in progress[-1]

    # The folders: the answers as the program accepted them, one a line, with the grid size replaced, and the
    # solve's own files.
    out = run_dir / "convergence"
    for grid in grids:
        answers = (out / f"grid-{grid}" / "input.txt").read_text()
        assert answers == worked_example_answers({1: grid})
        assert (out / f"grid-{grid}" / "summary.json").exists()
        plain = out / f"grid-{grid}" / "plain"
        assert plain.exists() == (int(grid) <= 170)
        if plain.exists():
            assert (plain / "input.txt").read_text() == answers

    # The stand-in's capacitance is linear in the cell size: the limit comes out with a small uncertainty, and no
    # warning about the ladder.
    m = FINAL_LINE.match(lines[-2])
    assert m, lines[-2]
    c, dc, f, df = map(float, m.groups())
    assert abs(c - FAKE_LIMIT) <= dc < 0.002
    # The first mode's C_eff has a limit of its own, found by the same fit on its own solves.
    mode = MODE_LINE.match(lines[-1])
    assert mode, lines[-1]
    ceff, dceff, f1, df1 = map(float, mode.groups())
    assert abs(ceff - FAKE_MODE_LIMIT) <= dceff < 0.002
    assert not any("warning" in line for line in lines)
    assert f" wrote {out / 'convergence.csv'} and {out / 'convergence.png'}" in lines
    single = next(line for line in lines if "a single converged solve" in line)
    assert re.fullmatch(r" a single converged solve at grid size 506 is within \+-\d\.\d\d % of the limit "
                        r"\(at 135: \+-\d\.\d\d %\)", single)

    with open(out / "convergence.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert [r["grid_size"] for r in rows] == grids + ["extrapolated"]
    for r in rows[:-1]:
        h, grid = float(r["cell_size_in"]), int(r["grid_size"])
        assert float(r["C_pF"]) == pytest.approx(capacitance(h, grid), abs=1e-5)
        assert r["reused"] == "no"
        assert r["fitted"] == ("same cells as 135" if r["grid_size"] == "140" else "yes")
        # A single solve is as far from the limit as the trend there, and twice the scatter.
        assert float(r["single_solve_within_percent"]) == pytest.approx(
            100 * (capacitance(h, grid) / FAKE_LIMIT - 1), abs=0.01)
        if grid <= 170:
            assert float(r["C_plain_run_pF"]) == pytest.approx(capacitance(h, grid, converged=False), abs=1e-5)
        else:
            assert r["C_plain_run_pF"] == ""
    # The frequency of the limit is the finest solve's, scaled as 1 / sqrt(C): no formula of the program again.
    finest = rows[-2]
    assert f == pytest.approx(float(finest["F_Hz"]) * math.sqrt(float(finest["C_pF"]) / c), abs=0.06)
    assert df == pytest.approx(f * dc / c / 2, abs=0.5)
    assert (rows[-1]["C_pF"], rows[-1]["C_uncertainty_pF"]) == m.groups()[:2]
    assert (rows[-1]["F_Hz"], rows[-1]["F_uncertainty_Hz"]) == m.groups()[2:]
    for r in rows[:-1]:
        assert float(r["C_eff_pF"]) == pytest.approx(mode_capacitance(float(r["cell_size_in"])), abs=1e-5)
    assert f1 == pytest.approx(float(finest["F1_Hz"]) * math.sqrt(float(finest["C_eff_pF"]) / ceff), abs=0.06)
    assert (rows[-1]["C_eff_pF"], rows[-1]["C_eff_uncertainty_pF"], rows[-1]["F1_Hz"],
            rows[-1]["F1_uncertainty_Hz"]) == mode.groups()
    assert "a single modes solve at grid size 506 is within" in done.stdout
    assert (out / "convergence.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_finished_solves_that_match_their_answers_are_reused(fake, run_dir, tmp_path):
    program, log = fake
    env = {"FAKE_TCFREQ_LOG": str(log)}
    out = tmp_path / "study"

    def study(grids):
        done = run_converge(run_dir, "--grids", grids, "--plain-runs-up-to", "100", "-o", out, "--lumped",
                            tcfreq=program, env=env)
        assert done.returncode == 0, done.stderr
        return done.stdout.splitlines()

    lines = study("100,150,200")
    assert runs(log) == ["grid 100", "grid 100 plain", "grid 150", "grid 200"]
    # Three grid sizes cannot show the scatter: a warning that names what to add, and a wide interval.
    warning = next(line for line in lines if "warning" in line)
    assert re.search(r"too short .*\(3 grid sizes .* 12 and a factor of 2\.50 in cell size where it takes 3\).* "
                     r"Add grid sizes such as 1\d\d,", warning), warning
    assert float(FINAL_LINE.match(lines[-1]).group(2)) > 0.01 * FAKE_LIMIT and "first mode" not in "".join(lines)
    lines = study("100,150,200,300")
    assert runs(log)[4:] == ["grid 300"]
    assert lines[1].count("reused") == 2 and sum(line.count("reused") for line in lines) == 4
    # Only the solve still to run is counted in the time to go; once all are reused, none is said.
    assert "to go" in lines[3] and "to go" not in lines[4]
    assert not any("to go" in line for line in study("100,150,200,300"))
    assert len(runs(log)) == 5

    # A solve whose output.txt changed since, and all solves of changed answers, run again.
    with open(out / "grid-150" / "output.txt", "a") as f:
        f.write("  3000   C=1.00000       Err%=0.000000       F=1.00\n")
    study("100,150,200")
    assert runs(log)[5:] == ["grid 150"]
    # Likewise a summary that changed.
    summary = out / "grid-200" / "summary.json"
    summary.write_text(summary.read_text().replace('"C_pF": ', '"C_pF": 1'))
    study("100,150,200")
    assert runs(log)[6:] == ["grid 200"]
    (run_dir / "input.txt").write_text(WORKED_EXAMPLE.read_text().replace("\n25\n", "\n30\n"))
    study("100,150,200")
    assert runs(log)[7:] == ["grid 100", "grid 100 plain", "grid 150", "grid 200"]
    with open(out / "convergence.csv", newline="") as table:
        assert [r["reused"] for r in csv.DictReader(table)] == ["no", "no", "no", ""]


@pytest.mark.parametrize("answers, env, grid, status, said", [
    (None, {}, None, 2, "input.txt: no such file"),
    (lambda: worked_example_answers({5: -5}), {}, None, 2, "tcfreq: the answers ended before the question about "
     "the wall distance was given an acceptable answer (question walls); it said: The walls are too close to the "
     "coil!"),
    (worked_example_answers, {"FAKE_TCFREQ_FAIL_AT": "150"}, 150, 1,
     "tcfreq: cannot add the pass line to output.txt: No space left on device"),
], ids=["no input.txt", "answers refused", "a run fails"])
def test_errors_name_the_grid_size_and_tcfreqs_message(fake, run_dir, answers, env, grid, status, said):
    program, _ = fake
    if answers is None:
        (run_dir / "input.txt").unlink()
    else:
        (run_dir / "input.txt").write_text(answers())
    done = run_converge(run_dir, "--grids", "100,150,200", tcfreq=program, env=env)
    assert done.returncode == status
    message = done.stderr.strip()
    assert message.startswith("tcfreq-converge: ") and said in message, message
    if grid:
        assert f"grid size {grid}: tcfreq --converged --summary summary.json --no-wait failed (exit status 1)" \
            in message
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
    for grids in ("100,200", "100,0,200", "100,1e3,200", "100,100,200"):
        done = run_converge(run_dir, "--grids", grids, tcfreq=tmp_path)
        assert done.returncode == 2 and "--grids" in done.stderr, grids


def test_parts_of_the_ladder(fake, run_dir):
    assert parse_grids(" 700,250, 500,250") == [250, 500, 700]
    assert parse_grids(",".join(map(str, DEFAULT_GRIDS))) == list(DEFAULT_GRIDS)
    # A grid size the program refuses is named with what it accepts, before any solve.
    done = run_converge(run_dir, "--grids", "150,200,100001", tcfreq=fake[0])
    assert done.returncode == 2 and "grid-size=100001 (it accepts 100 to 100000)" in done.stderr, done.stderr
    assert not (run_dir / "convergence" / "grid-150" / "summary.json").exists()
    # The scatter a solve is taken to have needs the secondary's diameter: a summary without it is an error
    # naming it, not a scatter of 0.
    solve = Solve(500, "grid-500", (373, 597), 0.16, 2440, 19.4, 228000.0, 1.0, False, {"answers": {}})
    with pytest.raises(SolveError, match="secondary-diameter"):
        assumed_scatter(solve)
    assert len(DEFAULT_GRIDS) >= 12 and DEFAULT_GRIDS[-1] >= 3 * DEFAULT_GRIDS[0]


# The worked example turned bare (no terminal lines) at small grid sizes: quick solves.
BARE_GRIDS = "100,140,170,200,240"


def test_a_study_of_a_bare_coil_with_the_built_tcfreq(run_dir, real_tcfreq):
    (run_dir / "input.txt").write_text(worked_example_answers(bare=True))
    done = run_converge(run_dir, "--grids", BARE_GRIDS, "--plain-runs-up-to", "100", tcfreq=REAL)
    assert done.returncode == 0, done.stderr
    out = run_dir / "convergence"
    with open(out / "convergence.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert [r["grid_size"] for r in rows] == BARE_GRIDS.split(",") + ["extrapolated"]
    for r in rows[:-1]:
        folder = out / f"grid-{r['grid_size']}"
        for name in ("input.txt", "output.txt", "diag.xls", "voutput.xls", "soutput.xls", "StressMax.txt",
                     "summary.json"):
            assert (folder / name).exists(), (folder, name)
        # The cells as diag.xls has them, the figures as the last pass line prints them.
        kinds = (folder / "diag.xls").read_text().splitlines()
        assert (len(kinds[0].split()), len(kinds)) == (2 * int(r["wall_cells"]) + 1, int(r["ceiling_cells"]) + 1)
        last = (folder / "output.txt").read_text().splitlines()[-1].split()
        assert last[0] == r["sweeps"] and last[1] == f"C={r['C_pF']}" and last[3] == f"F={r['F_Hz']}"
    stdout = done.stdout.splitlines()
    assert FINAL_LINE.match(stdout[-2]) and MODE_LINE.match(stdout[-1])
    # Each grid size's modes solve beside its converged one, its first mode in the table.
    for r in rows[:-1]:
        summary = json.loads((out / f"grid-{r['grid_size']}" / "modes" / "summary.json").read_text())
        assert r["C_eff_pF"] == f"{summary['modes']['C_eff_pF']:.5f}" and r["F1_Hz"] == f"{summary['modes']['F_Hz'][0]:.2f}"
    # Five grid sizes at small sizes: too few to measure the scatter.
    assert any(line.startswith(" warning: the ladder is too short") for line in stdout)
    # The plain run approaches its figure from above and stops short of it: the converged figure is not above the
    # plain run's, and close to it at grid size 100.
    plain, converged = float(rows[0]["C_plain_run_pF"]), float(rows[0]["C_pF"])
    assert 0 <= plain - converged < 1e-3 * converged

    again = run_converge(run_dir, "--grids", BARE_GRIDS, "--plain-runs-up-to", "100", tcfreq=REAL)
    assert again.returncode == 0, again.stderr
    assert sum(line.count("reused") for line in again.stdout.splitlines()) == 11
    assert not any("to go" in line for line in again.stdout.splitlines())
    assert again.stdout.splitlines()[-2:] == stdout[-2:]
