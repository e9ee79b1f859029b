"""The design tools: the answers by name, and sweep, target and parts on a stand-in and on the built tcfreq.

The stand-in (fake_tcfreq.py) gives a capacitance of a known formula; FAKE_TCFREQ_SLOPES adds a known slope per
unit of an answer, so that F(value) is monotone and C(value) a straight line of a known slope.
"""

import csv
import json
import re
import subprocess

import pytest

from conftest import REAL, WORKED_EXAMPLE, needs_summary, run_tool, worked_example_answers
from tcfreq_tools import study
from tcfreq_tools.answers import AnswerError, AnswerFile, check_answers, from_summary
from tcfreq_tools.design import COVERAGE, parse_range, parse_sweep
from tcfreq_tools.summary import ANSWER_NAMES, TERMINAL_NAMES

TARGET_LINE = re.compile(r"^target: (\S+)=(\S+) \+- (\S+) gives F=(\d+\.\d\d) Hz$")
FIGURES = r"C=(\d+\.\d{5}) pF  F=(\d+\.\d\d) Hz"


def run_design(*args, tcfreq, env=None):
    return run_tool("TCFREQ_DESIGN", "tcfreq_design.py", *args, tcfreq=tcfreq, env=env)


# --- the answers by name ---

TERMINATED = (b"* a coil\r\n500 cells\r\n*\r\n3\r\n2\r\n96\r\n  60\r\n10\r\n8\r\n24\r\n14\r\n0\r\n0\r\n12\r\n4.5\r\n"
              b"20\r\n25\r\n* terminals\r\n0\r\n4\r\n12\r\n0\r\n0\r\n0\r\n\r\n1")
BARE = b"500\n3\n1\n96\n60\n10\n8\n24\n14\n0\n0\n12\n4.5\n20\n25\n* voltage\n2.5\n1\n"


def answer_line_numbers(data):
    return [i for i, line in enumerate(data.splitlines()) if not line.startswith(b"*")]


@pytest.mark.parametrize("data", [TERMINATED, BARE], ids=["terminated", "bare"])
def test_every_answer_name_changes_exactly_its_line(data):
    answers = AnswerFile(data)
    at = answer_line_numbers(data)
    bare = data is BARE
    names = [n for n in ANSWER_NAMES if not (bare and n in TERMINAL_NAMES)]
    assert len(names) == len(at) - 1  # the confirmation has no name
    assert answers.data == data
    for k, name in enumerate(names):
        if name == "coil":
            continue  # changing the kind drops or needs the terminal lines: the test below
        number = ANSWER_NAMES.index(name) + 1
        for key in (name, number, str(number)):
            changed = answers.with_answer(key, 7.25)
            before, after = data.splitlines(keepends=True), changed.data.splitlines(keepends=True)
            differ = [i for i, (x, y) in enumerate(zip(before, after)) if x != y]
            assert len(before) == len(after) and differ == [at[k]], (name, key)
            assert changed.value(name) == 7.25 and changed.values() == {**answers.values(), name: 7.25}
            # The rest of the line, its blanks and its line end stay; the value is read back the same.
            assert after[at[k]].replace(b"7.25", b"X") == re.sub(rb"\d+\.?\d*", b"X", before[at[k]], count=1) \
                or before[at[k]].strip() == b""
            assert AnswerFile(changed.data).with_answer(name, answers.value(name) or 0).values()[name] == \
                (answers.value(name) or 0)
    if bare:
        assert answers.value("voltage") == 2.5
        for name in TERMINAL_NAMES:
            with pytest.raises(AnswerError, match="a bare coil has no answer"):
                answers.with_answer(name, 1)
    else:
        assert answers.value("walls") == 60 and answers.value("voltage") is None  # an empty line
        assert answers.with_answer("voltage", 3).data.endswith(b"0\r\n3\r\n1")


def test_turning_the_coil_bare_drops_its_terminal_lines():
    bare = AnswerFile(TERMINATED).with_answer("coil", 1)
    lines = TERMINATED.splitlines(keepends=True)
    at = answer_line_numbers(TERMINATED)
    kept = [line for i, line in enumerate(lines) if i not in at[15:21]]
    kept[at[2]] = b"1\r\n"
    assert bare.data == b"".join(kept) and bare.is_bare()
    with pytest.raises(AnswerError, match="without its terminals"):
        bare.with_answer("coil", 2)
    with pytest.raises(AnswerError, match="names no answer"):
        bare.with_answer("toroid", 1)


def test_answers_read_back_from_a_summary():
    summary = {"program": "tcfreq", "answers": dict(zip(ANSWER_NAMES, [500, 3, 2, 96, 60, 10, 8, 24, 14, 0, 0, 12,
                                                                       4.5, 20, 25, 0, 4, 12.125, 0, 0, 0, 1]))}
    answers = from_summary(summary)
    assert answers.values() == summary["answers"]
    assert AnswerFile(answers.data).values() == AnswerFile(WORKED_EXAMPLE.read_bytes()).with_answer(
        "terminal-diameter", 12.125).values()
    summary["answers"]["coil"] = 1
    assert set(from_summary(summary).values()) == set(ANSWER_NAMES) - set(TERMINAL_NAMES)
    del summary["answers"]["ceiling"]
    with pytest.raises(AnswerError, match="lack ceiling"):
        from_summary(summary)


@pytest.mark.parametrize("name, value, said", [
    ("grid-size", 99, "at least 100"), ("ceiling", 0, "above 0"), ("walls", 40, "closer than half"),
    ("terminal-cord", -1, "at least 0"), ("voltage", 0.5, "at least 1"), ("unit", 6, "at most 5"),
])
def test_answers_the_dialogue_would_refuse(name, value, said):
    with pytest.raises(AnswerError, match=said):
        check_answers(AnswerFile(WORKED_EXAMPLE.read_bytes()).with_answer(name, value))


def test_the_values_of_a_sweep_and_a_range():
    assert parse_sweep("terminal-height=24:36:4") == ("terminal-height", [24, 28, 32, 36])
    assert parse_sweep("16=0:0.3:0.1") == ("16", [0, 0.1, 0.2, 0.3])
    assert parse_sweep("terminal-cord=3,4.5,6") == ("terminal-cord", [3, 4.5, 6])
    assert parse_range("terminal-diameter=8:20") == ("terminal-diameter", 8, 20)
    for bad in ("terminal-height=0:10:0", "terminal-height=10:0:1", "terminal-height=1,1", "height=1:2:1",
                "terminal-height", "terminal-height=0:1:2:3", "terminal-height=a,b"):
        with pytest.raises((ValueError, AnswerError)):
            parse_sweep(bad)
    for bad in ("terminal-height=5:5", "terminal-height=1:2:3", "terminal-height=1:inf"):
        with pytest.raises(ValueError):
            parse_range(bad)


# --- the commands on the stand-in ---

def stated_tolerance(stdout):
    return float(re.search(r"^ \d+ solves; F within (\S+) Hz of the target: ", stdout, re.M).group(1))


def test_target_finds_the_value_of_a_known_frequency(fake_tcfreq, run_dir, tmp_path):
    env = {"FAKE_TCFREQ_SLOPES": "18:0.5"}
    done = run_design("target", "220000", "--vary", "terminal-diameter=8:20", run_dir, "--grid", 300,
                      tcfreq=fake_tcfreq, env=env)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert "grid size 300," in lines[0]
    m = TARGET_LINE.match(lines[-1])
    assert m, lines[-1]
    name, value, uncertainty, reached = m.group(1), float(m.group(2)), float(m.group(3)), float(m.group(4))
    tolerance = stated_tolerance(done.stdout)
    assert name == "terminal-diameter" and 0 < uncertainty < 1 and abs(reached - 220000) <= tolerance
    progress = [line for line in lines if line.startswith(" [")]
    assert progress[0].startswith(" [1] terminal-diameter=8: C=") and len(progress) <= 12
    # The stand-in, given the value found, gives the frequency reported, the target's within the tolerance.
    folder = run_dir / "design" / "grid-300" / f"terminal-diameter={m.group(2)}"
    summary = json.loads((folder / "summary.json").read_text())
    assert f"{summary['F_Hz']:.2f}" == m.group(4) and summary["answers"]["terminal-diameter"] == value
    # The tolerance is a tenth of the grid's scatter of F (half that of C) that the study assumes for the solve.
    scatter = study.assumed_scatter(study.read_solve(str(folder), 300, 0, True)) / summary["C_pF"]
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


def test_sweep_writes_its_table_and_takes_answers_from_a_summary(fake_tcfreq, run_dir, tmp_path):
    env = {"FAKE_TCFREQ_SLOPES": "16:0.1"}
    done = run_design("sweep", "terminal-height=30:40:5", run_dir, "--grid", 200, tcfreq=fake_tcfreq, env=env)
    assert done.returncode == 0, done.stderr
    out = run_dir / "design"
    with open(out / "sweep.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert [r["terminal-height_in"] for r in rows] == ["30", "35", "40"]
    caps = [float(r["C_pF"]) for r in rows]
    # 0.1 pF per inch of terminal height: each step of 5 inches adds 0.5 pF.
    assert [b - a for a, b in zip(caps, caps[1:])] == pytest.approx([0.5, 0.5], abs=2e-5)
    for r in rows:
        solve = study.read_solve(r["folder"], 200, 0, True)
        assert r["C_pF"] == f"{solve.cap_pf:.5f}" and r["F_Hz"] == f"{solve.freq:.2f}"
        # The band: twice the scatter the study assumes for the solve; F's is half C's.
        scatter = study.assumed_scatter(solve) / solve.cap_pf
        assert 0 < scatter and float(r["C_band_pF"]) == pytest.approx(COVERAGE * scatter * solve.cap_pf, abs=1e-5)
        assert float(r["F_band_Hz"]) == pytest.approx(COVERAGE * scatter / 2 * solve.freq, abs=0.01)
    table = [line for line in done.stdout.splitlines() if re.match(r"^ +\d+ +\d+\.\d{5} +\d+\.\d\d$", line)]
    assert len(table) == 3
    assert (out / "sweep.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

    # A run whose answers were typed: its summary is enough, and the same answers reuse the same folders.
    typed = tmp_path / "typed"
    typed.mkdir()
    summary = out / "grid-200" / "terminal-height=35" / "summary.json"
    done = run_design("sweep", "terminal-height=30,35", typed, "--answers", summary, "--grid", 200, "-o",
                      tmp_path / "again", tcfreq=fake_tcfreq, env=env)
    assert done.returncode == 0, done.stderr
    with open(tmp_path / "again" / "sweep.csv", newline="") as again:
        assert [r["C_pF"] for r in csv.DictReader(again)] == [r["C_pF"] for r in rows[:2]]

    for args, said in ((["sweep", "coil=1,2"], "coil is not varied"),
                       (["sweep", "ceiling=96,-1"], "ceiling (question 4) is -1"),
                       (["parts", "--answers", tmp_path / "none.txt"], "none.txt: no such file")):
        done = run_design(*args, run_dir, tcfreq=fake_tcfreq)
        assert done.returncode == 1 and said in done.stderr, done.stderr


def test_parts_lines_on_the_stand_in(fake_tcfreq, run_dir):
    done = run_design("parts", run_dir, tcfreq=fake_tcfreq)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    # The default grid size, and why: the study's figure for a single solve there.
    grid = study.SINGLE_SOLVE_GRID
    assert f" at grid size {grid} (the default: " in lines[0] and study.SINGLE_SOLVE_WITHIN in lines[0]
    for start in ("as answered: ", "without terminals: ", "without primary and strike rail: "):
        assert sum(bool(re.match(f"^{start}{FIGURES}$", line)) for line in lines) == 1, start
    assert any(line.startswith(" the terminals add ") for line in lines)
    folders = sorted(p.name for p in (run_dir / "design" / f"grid-{grid}").iterdir())
    assert folders == ["as-answered", "without-primary-and-rail", "without-terminals"]


# --- the commands on the built tcfreq ---

def solve_by_hand(folder, text):
    """A converged solve of these answers with the built tcfreq, its summary."""
    folder.mkdir()
    (folder / "input.txt").write_text(text)
    done = subprocess.run([REAL, "--converged", "--no-wait", "--summary", "s.json"], cwd=folder,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    assert done.returncode == 0, done.stderr
    return json.loads((folder / "s.json").read_text())


@needs_summary
def test_target_on_the_worked_example(run_dir, tmp_path):
    own = solve_by_hand(tmp_path / "own", worked_example_answers({1: 200}))["F_Hz"]
    wanted = round(0.95 * own, 2)
    done = run_design("target", wanted, "--vary", "terminal-diameter=12:30", run_dir, "--grid", 200, tcfreq=REAL)
    assert done.returncode == 0, done.stderr
    m = TARGET_LINE.match(done.stdout.splitlines()[-1])
    # At a coarse grid F steps where the cells change: the tolerance stated is then how close the closer end comes.
    tolerance = stated_tolerance(done.stdout)
    figures = solve_by_hand(tmp_path / "found", worked_example_answers({1: 200, 18: m.group(2)}))
    assert abs(figures["F_Hz"] - wanted) <= tolerance and f"{figures['F_Hz']:.2f}" == m.group(4)


@needs_summary
def test_parts_of_the_worked_example_equal_solves_made_by_hand(run_dir, tmp_path):
    done = run_design("parts", run_dir, "--grid", 200, tcfreq=REAL)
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
