"""The design tools: the answers by name, and sweep, target and parts on a stand-in and on the built tcfreq.

The stand-in (fake_tcfreq.py) gives a capacitance of a known formula; FAKE_TCFREQ_SLOPES adds a known slope per
unit of an answer, so that F(value) is monotone and C(value) a straight line of a known slope.
"""

import csv
import json
import os
import re
import subprocess

import pytest

from conftest import REAL, python_command, run_tool, worked_example_answers
from tcfreq_tools import solves, study
from tcfreq_tools.answers import AnswerError, answers_of_folder, checked
from tcfreq_tools.design import COVERAGE, parse_range, parse_sweep

TARGET_LINE = re.compile(r"^target: (\S+)=(\S+) \+- (\S+) gives F1?=(\d+\.\d\d) Hz$")
FIGURES = r"C=(\d+\.\d{5}) pF  F=(\d+\.\d\d) Hz"
MODE_FIGURES = r"C_eff=(\d+\.\d{5}) pF  F1=(\d+\.\d\d) Hz"


def run_design(*args, tcfreq, env=None):
    return run_tool("TCFREQ_DESIGN", "tcfreq_design.py", *args, tcfreq=tcfreq, env=env)


# --- the answers, as the program reads them ---

# Ceiling 365.76 cm: walls of 100 cm are refused (closer than half the ceiling's height), and the next line's
# 182.88 is the dialogue's next attempt; an indented comment is a comment.
REFUSED_THEN_GOOD = """500
2
2
365.76
100
182.88
   * the primary
25
20
60
35
0
0
30
11
50
25
0
10
30
0
0
0
1
y
"""


def program_answers(tcfreq, folder, text):
    folder.mkdir(exist_ok=True)
    (folder / "input.txt").write_text(text)
    return answers_of_folder(str(tcfreq), str(folder))


def test_the_answers_are_the_programs(real_tcfreq, tmp_path):
    tcfreq = real_tcfreq
    answers = program_answers(tcfreq, tmp_path / "coil", REFUSED_THEN_GOOD)
    assert answers.value("walls") == pytest.approx(182.88) and answers.find("walls").line == 6
    assert answers.find("5") == answers.find("walls") and answers.value("primary-inner-height") == 25
    assert answers.find("terminal-cord").unit == "cm" and answers.find("inductance").unit == "mH"
    # A changed copy is a plain input.txt, one accepted answer a line, that the program reads back as it stands.
    changed = answers.with_answer("terminal-cord", 12.5)
    lines = changed.plain().decode().splitlines()
    assert lines[4] == "182.88" and lines[answers.names().index("terminal-cord")] == "12.5" and lines[-1] == "1"
    again = checked(str(tcfreq), changed, str(tmp_path / "check"))
    assert again.values() == {**answers.values(), "terminal-cord": 12.5}
    assert [q.line for q in again.questions] == list(range(1, len(again.questions) + 1))
    # Turned bare: the terminal questions go.
    bare = checked(str(tcfreq), answers.with_answer("coil", 1), str(tmp_path / "check"))
    assert bare.is_bare() and "terminal-cord" not in bare.names() and bare.value("voltage") == 1
    with pytest.raises(AnswerError, match="holds no terminal answers"):
        bare.with_answer("coil", 2)
    with pytest.raises(AnswerError, match="'toroid' names no answer .* one of grid-size, unit, coil"):
        answers.with_answer("toroid", 1)
    # A value the program refuses is named with what it accepts, in the program's words; walls exactly half the
    # ceiling's height are accepted, a little less is not.
    accepted = checked(str(tcfreq), answers.with_answer("walls", 182.88), str(tmp_path / "check"))
    assert accepted.value("walls") == pytest.approx(182.88)
    for name, value in (("walls", 182.87), ("ceiling", -1), ("terminal-cord", -1), ("voltage", 0.5)):
        wrong = answers.with_answer(name, value)
        with pytest.raises(AnswerError, match=f"{name}={value}.* accepts {re.escape(wrong.find(name).accepted)}"):
            checked(str(tcfreq), wrong, str(tmp_path / "check"))
    # The command designs from the file as the program runs it.
    done = run_design("sweep", "terminal-cord=10,12", tmp_path / "coil", "--grid", 150, tcfreq=tcfreq)
    assert done.returncode == 0, done.stderr
    assert "answers from" in done.stdout and len([line for line in done.stdout.splitlines() if " [" in line]) == 2


def test_the_values_of_a_sweep_and_a_range():
    assert parse_sweep("terminal-height=24:36:4") == ("terminal-height", [24, 28, 32, 36])
    assert parse_sweep("16=0:0.3:0.1") == ("16", [0, 0.1, 0.2, 0.3])
    assert parse_sweep("terminal-cord=3,4.5,6") == ("terminal-cord", [3, 4.5, 6])
    assert parse_range("terminal-diameter=8:20") == ("terminal-diameter", 8, 20)
    for bad in ("terminal-height=0:10:0", "terminal-height=10:0:1", "terminal-height=1,1",
                "terminal-height", "terminal-height=0:1:2:3", "terminal-height=a,b"):
        with pytest.raises(ValueError):
            parse_sweep(bad)
    for bad in ("terminal-height=5:5", "terminal-height=1:2:3", "terminal-height=1:inf"):
        with pytest.raises(ValueError):
            parse_range(bad)


# --- the commands on the stand-in ---

def stated_tolerance(stdout):
    return float(re.search(r"^ \d+ solves; F1? within (\S+) Hz of the target: ", stdout, re.M).group(1))


def test_target_finds_the_value_of_a_known_frequency(fake_tcfreq, run_dir, tmp_path):
    env = {"FAKE_TCFREQ_SLOPES": "18:0.5"}
    done = run_design("target", "220000", "--vary", "terminal-diameter=8:20", run_dir, "--grid", 300,
                      tcfreq=fake_tcfreq, env=env)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert "grid size 300," in lines[0] and "inside one cell" not in done.stdout
    m = TARGET_LINE.match(lines[-1])
    assert m, lines[-1]
    name, value, uncertainty, reached = m.group(1), float(m.group(2)), float(m.group(3)), float(m.group(4))
    tolerance = stated_tolerance(done.stdout)
    assert name == "terminal-diameter" and 0 < uncertainty < 1 and abs(reached - 220000) <= tolerance
    progress = [line for line in lines if line.startswith(" [")]
    assert progress[0].startswith(" [1] terminal-diameter=8: C_eff=") and len(progress) <= 12
    # The stand-in, given the value found, gives the first mode reported, the target's within the tolerance.
    folder = run_dir / "design" / "grid-300-modes" / f"terminal-diameter={m.group(2)}"
    summary = json.loads((folder / "summary.json").read_text())
    assert f"{summary['modes']['F_Hz'][0]:.2f}" == m.group(4) and summary["answers"]["terminal-diameter"] == value
    # The tolerance is a tenth of the grid's scatter of F (half that of C) that the study assumes for the solve:
    # of C, ROUNDING_PER_RADIUS_CELL over the secondary's radius in cells, 2.25 in of the worked example.
    solve = solves.read_solve(str(folder), 300, 0, True, modes=True)
    scatter = solves.ROUNDING_PER_RADIUS_CELL / (2.25 / solve.cell_size)
    assert tolerance == pytest.approx(scatter / 2 * 220000 / 10, rel=0.05)

    # Run again: every solve reused, the same answer.
    again = run_design("target", "220000", "--vary", "18=8:20", run_dir, "--grid", 300, tcfreq=fake_tcfreq, env=env)
    assert again.returncode == 0 and again.stdout.splitlines()[-1] == lines[-1]
    assert all("reused" in line for line in again.stdout.splitlines() if line.startswith(" ["))

    # Outside the range: refused, with what the range reaches.
    done = run_design("target", "250000", "--vary", "terminal-diameter=8:20", run_dir, "--grid", 300,
                      tcfreq=fake_tcfreq, env=env)
    assert done.returncode == 1 and "target:" not in done.stdout
    assert re.search(r"^tcfreq-design: F=250000.00 Hz is not reached for terminal-diameter from 8 to 20: F is "
                     r"\d+\.\d\d to \d+\.\d\d Hz at its ends", done.stderr), done.stderr


def test_target_stops_when_its_bracket_is_inside_one_cell(fake_tcfreq, run_dir):
    """C steps from cell to cell (the stand-in rounds the terminal's diameter to whole cells): the
    search ends once its bracket is narrower than a cell, says so, and never solves the same cells twice."""
    env = {"FAKE_TCFREQ_SLOPES": "18:0.5", "FAKE_TCFREQ_CELLS": "1"}
    done = run_design("target", "220000", "--vary", "terminal-diameter=8:20", run_dir, "--grid", 300,
                      tcfreq=fake_tcfreq, env=env)
    assert done.returncode == 0, done.stderr
    note = re.search(r"^ \d+ solves; F1 within \S+ Hz of the target: F1 steps from \S+ Hz at terminal-diameter="
                     r"(\S+) to \S+ Hz at (\S+), across the target, where the grid's cells change; the bracket lies "
                     r"inside one cell \((\S+) in\), finer than the grid paints the answer, so the search stops$",
                     done.stdout, re.M)
    assert note, done.stdout
    low, high, cell = map(float, note.groups())
    summary = json.loads((run_dir / "design" / "grid-300-modes" / "terminal-diameter=8" / "summary.json").read_text())
    assert 0 < high - low < cell == pytest.approx(summary["cell_size_in"], rel=1e-6)
    lines = done.stdout.splitlines()
    figures = [line.split(": ", 1)[1].rsplit(",", 1)[0] for line in lines if re.match(r" \[\d+\] ", line)]
    assert len(figures) == len(set(figures)) == int(note.group(0).split()[0]), figures
    assert any(line.startswith(" [same cells] ") for line in lines)


def test_each_solves_progress_is_shown_on_a_terminal(fake_tcfreq, run_dir, tmp_path):
    """With standard error on a terminal, each solve is named as it starts and the program's own progress (which
    it shows only on a terminal) comes through; without one, standard error stays empty."""
    master, slave = os.openpty()
    environment = dict(os.environ, TCFREQ_BINARY=str(fake_tcfreq))
    process = subprocess.Popen(python_command("TCFREQ_DESIGN", "tcfreq_design.py") +
                               ["parts", str(run_dir), "--grid", "200"], stdout=subprocess.PIPE, stderr=slave,
                               stdin=subprocess.DEVNULL, env=environment)
    os.close(slave)
    said = b""
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        said += data
    os.close(master)
    assert process.wait(timeout=120) == 0
    text = said.decode()
    for n, label in enumerate(("as-answered", "without-terminals", "without-primary-and-rail"), 1):
        assert f" [{n}] {label}: solving with tcfreq --modes at grid size 200" in text, text
    assert text.count("stand-in: solving grid size 200 on a terminal") == 3, text
    assert "as answered: C_eff=" in process.stdout.read().decode()
    quiet = run_design("parts", run_dir, "--grid", 200, "-o", tmp_path / "quiet", tcfreq=fake_tcfreq)
    assert quiet.returncode == 0 and quiet.stderr == ""


# The curves bend either way, so that the Illinois rule halves the distance of each end in turn.
@pytest.mark.parametrize("curve, solves", [(0, 3), (-80, 6), (40, 5)], ids=["straight", "concave", "convex"])
def test_the_target_search_takes_the_steps_of_a_secant(fake_tcfreq, run_dir, curve, solves):
    """F a known function of the terminal's diameter: a straight line is hit by the first secant step after the
    two ends; a curved one within a few, as the Illinois rule keeps both ends moving. A secant of the wrong sign,
    or a halving dropped, takes more."""
    env = {"FAKE_TCFREQ_F": f"18:300000:-3000:{curve}"}
    done = run_design("target", "250000", "--vary", "terminal-diameter=2:26", run_dir, "--grid", 300,
                      tcfreq=fake_tcfreq, env=env)
    assert done.returncode == 0, done.stderr
    progress = [line for line in done.stdout.splitlines() if line.startswith(" [")]
    assert len(progress) == solves, progress
    m = TARGET_LINE.match(done.stdout.splitlines()[-1])
    assert abs(float(m.group(4)) - 250000) <= stated_tolerance(done.stdout)


def test_sweep_writes_its_table_and_takes_answers_from_a_summary(fake_tcfreq, run_dir, tmp_path):
    env = {"FAKE_TCFREQ_SLOPES": "16:0.1"}
    done = run_design("sweep", "terminal-height=30:40:5", run_dir, "--grid", 200, tcfreq=fake_tcfreq, env=env)
    assert done.returncode == 0, done.stderr
    out = run_dir / "design"
    name = "sweep-terminal-height-grid-200-first-mode"
    # Named by the answer swept, the grid size and the figure: another answer, another grid size and the lumped
    # figure each keep their own files, and the first sweep's stay as they were.
    first = (out / f"{name}.csv").read_bytes()
    for args in (["terminal-cord=3,4"], ["terminal-height=30,40", "--grid", 210],
                 ["terminal-height=30:40:5", "--lumped"]):
        assert run_design("sweep", *args, run_dir, *(["--grid", 200] if "--grid" not in args else []),
                          tcfreq=fake_tcfreq, env=env).returncode == 0, args
    assert sorted(p.name for p in out.glob("sweep-*.csv")) == [
        "sweep-terminal-cord-grid-200-first-mode.csv", f"{name}.csv", "sweep-terminal-height-grid-200-lumped.csv",
        "sweep-terminal-height-grid-210-first-mode.csv"]
    assert (out / f"{name}.csv").read_bytes() == first
    with open(out / f"{name}.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert [r["terminal-height_in"] for r in rows] == ["30", "35", "40"]
    caps = [float(r["C_eff_pF"]) for r in rows]
    # 0.1 pF per inch of terminal height: each step of 5 inches adds 0.5 pF.
    assert [b - a for a, b in zip(caps, caps[1:])] == pytest.approx([0.5, 0.5], abs=2e-5)
    for r in rows:
        solve = solves.read_solve(r["folder"], 200, 0, True, modes=True)
        assert r["C_eff_pF"] == f"{solve.cap_pf:.5f}" and r["F1_Hz"] == f"{solve.freq:.2f}"
        assert solve.cap_pf == solve.summary["modes"]["C_eff_pF"]
        # The band: twice the scatter the study assumes for the solve, ROUNDING_PER_RADIUS_CELL of C over the
        # secondary's radius in cells (2.25 in of the worked example); F's is half C's.
        scatter = solves.ROUNDING_PER_RADIUS_CELL / (2.25 / solve.cell_size)
        assert 0 < scatter and float(r["C_eff_band_pF"]) == pytest.approx(COVERAGE * scatter * solve.cap_pf, abs=1e-5)
        assert float(r["F1_band_Hz"]) == pytest.approx(COVERAGE * scatter / 2 * solve.freq, abs=0.01)
    assert re.search(r"^ terminal-height \(in\)  C_eff \(pF\)      F1 \(Hz\)$", done.stdout, re.M), done.stdout
    table = [line for line in done.stdout.splitlines() if re.match(r"^ +\d+ +\d+\.\d{5} +\d+\.\d\d$", line)]
    assert len(table) == 3
    assert (out / f"{name}.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    with open(out / "sweep-terminal-height-grid-200-lumped.csv", newline="") as table:
        lumped = list(csv.DictReader(table))
    assert [float(r["C_pF"]) for r in lumped] != pytest.approx(caps, abs=1e-3)

    # A run whose answers were typed: its summary is enough, and the same answers reuse the same folders.
    typed = tmp_path / "typed"
    typed.mkdir()
    summary = out / "grid-200-modes" / "terminal-height=35" / "summary.json"
    done = run_design("sweep", "terminal-height=30,35", typed, "--answers", summary, "--grid", 200, "-o",
                      tmp_path / "again", tcfreq=fake_tcfreq, env=env)
    assert done.returncode == 0, done.stderr
    with open(tmp_path / "again" / f"{name}.csv", newline="") as again:
        assert [r["C_eff_pF"] for r in csv.DictReader(again)] == [r["C_eff_pF"] for r in rows[:2]]

    # The user's mistakes: one line naming the value and what is accepted, status 2, and no solve for a sweep
    # with a value the program refuses.
    for args, said in ((["sweep", "coil=1,2"], "coil is not varied"),
                       (["sweep", "toroid-height=1,2"], "'toroid-height' names no answer"),
                       (["sweep", "ceiling=90,-1"], "ceiling=-1 (it accepts above 0)"),
                       (["target", "1e5", "--vary", "walls=10:60"], "walls=10 (it accepts"),
                       (["sweep", "terminal-height=1,2", "--grid", "99"], "grid-size=99 (it accepts 100 to"),
                       (["parts", "--answers", tmp_path / "none.txt"], "none.txt: no such file"),
                       (["parts", "--lumped", "--modes"], "--lumped and --modes name two figures")):
        done = run_design(*args, run_dir, "-o", tmp_path / "refused", tcfreq=fake_tcfreq)
        assert done.returncode == 2 and said in done.stderr, (args, done.stderr)
        assert len(done.stderr.splitlines()) == 1 and done.stderr.startswith("tcfreq-design: "), done.stderr
        assert not (tmp_path / "refused" / "grid-1400" / "ceiling=90").exists()


@pytest.mark.parametrize("figure", ["first mode", "lumped"])
def test_parts_lines_on_the_stand_in(fake_tcfreq, run_dir, figure):
    lumped = figure == "lumped"
    done = run_design("parts", run_dir, *(["--lumped"] if lumped else []), tcfreq=fake_tcfreq)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    # The default grid size, said as such, and the figure worked on.
    grid = study.SINGLE_SOLVE_GRID
    assert f" at grid size {grid} (the default), " in lines[0]
    assert ("C and F are the lumped figure" if lumped else "C is the first mode's C_eff") in lines[0]
    # The accuracy said is this coil's own: the band of its solve's scatter, not a figure of another coil.
    [band] = [line for line in lines if line.startswith(" the grid's scatter")]
    solve = solves.read_solve(str(run_dir / "design" / f"grid-{grid}{'' if lumped else '-modes'}" / "as-answered"),
                              grid, 0, True, modes=not lumped)
    # ROUNDING_PER_RADIUS_CELL of C over the secondary's radius in cells, 2.25 in of the worked example.
    percent = 100 * COVERAGE * solves.ROUNDING_PER_RADIUS_CELL / (2.25 / solve.cell_size)
    assert f"for this coil" in band and f"+-{percent:.2f} % of {'C' if lumped else 'C_eff'} and " \
        f"+-{percent / 2:.2f} % of {'F' if lumped else 'F1'}" in band, band
    figures = FIGURES if lumped else MODE_FIGURES
    for start in ("as answered: ", "without terminals: ", "without primary and strike rail: "):
        assert sum(bool(re.match(f"^{start}{figures}$", line)) for line in lines) == 1, start
    assert any(line.startswith(" the terminals add ") for line in lines)
    assert any(line.startswith(f" the primary and strike rail change {'C' if lumped else 'C_eff'} by ")
               for line in lines)
    folders = sorted(p.name for p in (run_dir / "design" / f"grid-{grid}{'' if lumped else '-modes'}").iterdir())
    assert folders == ["as-answered", "without-primary-and-rail", "without-terminals"]


# --- the commands on the built tcfreq ---

def solve_by_hand(folder, text, option="--converged"):
    """A solve of these answers with the built tcfreq (--converged or --modes), its summary."""
    folder.mkdir()
    (folder / "input.txt").write_text(text)
    done = subprocess.run([REAL, option, "--no-wait", "--summary", "s.json"], cwd=folder,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    assert done.returncode == 0, done.stderr
    return json.loads((folder / "s.json").read_text())


def test_a_grid_refused_for_its_memory_is_not_said_to_be_out_of_range(run_dir, real_tcfreq, tmp_path):
    # 100000 is in the grid size's range; the program refuses the arrangement for the memory the grid needs, and
    # that is the reason given, not the range.
    done = run_design("breakout", run_dir, "--grid", 100000, "-o", tmp_path / "refused", tcfreq=REAL)
    assert done.returncode != 0
    assert "tcfreq refuses the arrangement with grid-size=100000: " in done.stderr, done.stderr
    assert "MB of memory" in done.stderr and "(it accepts" not in done.stderr, done.stderr


def test_target_on_the_worked_examples_first_mode(run_dir, real_tcfreq, tmp_path):
    own = solve_by_hand(tmp_path / "own", worked_example_answers({1: 200}), "--modes")["modes"]["F_Hz"][0]
    wanted = round(0.95 * own, 2)
    done = run_design("target", wanted, "--vary", "terminal-diameter=12:30", run_dir, "--grid", 200, tcfreq=REAL)
    assert done.returncode == 0, done.stderr
    m = TARGET_LINE.match(done.stdout.splitlines()[-1])
    assert " gives F1=" in m.group(0)
    # At a coarse grid F steps where the cells change: the tolerance stated is then how close the closer end comes.
    tolerance = stated_tolerance(done.stdout)
    figures = solve_by_hand(tmp_path / "found", worked_example_answers({1: 200, 18: m.group(2)}), "--modes")
    f1 = figures["modes"]["F_Hz"][0]
    assert abs(f1 - wanted) <= tolerance and f"{f1:.2f}" == m.group(4)


def test_parts_of_the_worked_example_equal_solves_made_by_hand(run_dir, real_tcfreq, tmp_path):
    done = run_design("parts", run_dir, "--grid", 200, "--lumped", tcfreq=REAL)
    assert done.returncode == 0, done.stderr
    # The primary's inner diameter beyond its outer: nothing painted.
    for start, text in (("as answered", worked_example_answers({1: 200})),
                        ("without terminals", worked_example_answers({1: 200}, bare=True)),
                        ("without primary and strike rail", worked_example_answers({1: 200, 7: 60, 8: 0}))):
        figures = solve_by_hand(tmp_path / start.replace(" ", "-"), text)
        said = re.search(f"^{start}: {FIGURES}$", done.stdout, re.M)
        assert said and said.groups() == (f"{figures['C_pF']:.5f}", f"{figures['F_Hz']:.2f}"), start
    # A hand-made arrangement without the primary paints no primary cell.
    kinds = (tmp_path / "without-primary-and-strike-rail" / "diag.xls").read_text().splitlines()
    with_primary = (tmp_path / "as-answered" / "diag.xls").read_text().splitlines()
    assert sum(row.split().count("1") for row in kinds) < sum(row.split().count("1") for row in with_primary)
