"""The builder's kit of tcfreq-design (coil, primary, breakout) and the toroid's outer diameter, on the built tcfreq:
the kit asks the program without a solve, and the solves it needs are small (grid size 200)."""

import json
import os
import resource
import signal
import subprocess

import pytest

from conftest import python_command, run_tool, worked_example_answers
from tcfreq_tools.answers import ProgramError
from tcfreq_tools.kit import no_null

GRID = "200"


def run_design(*args, tcfreq):
    return run_tool("TCFREQ_DESIGN", "tcfreq_design.py", *args, tcfreq=tcfreq)


@pytest.fixture
def worked(tmp_path):
    folder = tmp_path / "coil"
    folder.mkdir()
    (folder / "input.txt").write_text(worked_example_answers())
    return folder


def program_kit(tcfreq, folder, *options):
    """The program's own figures, asked directly."""
    subprocess.run([tcfreq, "--kit", "direct.json", *options], cwd=folder, capture_output=True, check=True)
    return json.loads((folder / "direct.json").read_text())


def test_coil_gives_the_programs_figures_and_writes_them_into_question_15(real_tcfreq, worked, tmp_path):
    # The number where the program's scan found it: after the blanks, its exponent included, the words kept.
    lines = (worked / "input.txt").read_text().splitlines(keepends=True)
    assert lines[14] == "25\n"
    lines[14] = "  +2.5e1 mH, as measured\r\n"
    (worked / "input.txt").write_text("".join(lines), newline="")
    before = (worked / "input.txt").read_bytes()
    done = run_design("coil", "--turns", "1000", "--wire-diameter", "0.02", "--json", tmp_path / "coil.json",
                      "--write", worked, tcfreq=real_tcfreq)
    assert done.returncode == 0, done.stderr
    (tmp_path / "input.txt").write_bytes(before)
    direct = program_kit(real_tcfreq, tmp_path, "--secondary-turns", "1000", "--secondary-wire", "0.02")
    figures = json.loads((tmp_path / "coil.json").read_text())
    assert figures["secondary"] == direct["secondary"]
    for key, text in (("L_turns_mH", "summed over the turns"), ("L_sheet_mH", "current sheet"),
                      ("L_wheeler_mH", "Wheeler")):
        line = next(line for line in done.stdout.splitlines() if text in line)
        assert f"{direct['secondary'][key]:.4f} mH" in line
    # Only the number on the inductance's line changed.
    after = (worked / "input.txt").read_bytes()
    changed = [(a, b) for a, b in zip(before.splitlines(), after.splitlines()) if a != b]
    assert changed == [(b"  +2.5e1 mH, as measured",
                        f"  {direct['secondary']['L_turns_mH']:.6g} mH, as measured".encode())]
    assert after.count(b"\r\n") == 1
    assert len(before.splitlines()) == len(after.splitlines())


@pytest.mark.parametrize("args, says", [
    (["coil", "--turns", "0", "--wire-diameter", "0.02"],
     "option '--turns' takes a whole number of turns from 1 to 100000, not '0'"),
    (["coil", "--turns", "1000", "--wire-diameter", "0.03"],
     "the secondary's wire diameter 0.03 in is thicker than the pitch of 1000 turns over 20 in: at most 0.02 in"),
    (["coil", "--turns", "900", "--wire-diameter", "thin"],
     "option '--wire-diameter' takes a diameter above 0, in the answers' unit, not 'thin'"),
    (["primary", "--turns", "12", "--wire-diameter", "2"],
     "the primary's wire diameter 2 in is thicker than the spacing of 12 turns"),
    (["primary", "--turns", "12", "--wire-diameter", "0.25", "--tank-capacitance", "5000", "--grid", GRID],
     "the tank capacitance 5000 nF is tuned by no tap"),
    (["primary", "--turns", "12", "--wire-diameter", "0.25", "--primary-voltage", "15"],
     "option '--primary-voltage' needs '--tank-capacitance'"),
    (["sweep", "terminal-outer-diameter=3", "--grid", GRID],
     "terminal-outer-diameter=3: the outer diameter is the cord plus the centre-to-centre diameter, at least the "
     "cord 4 in"),
])
def test_bad_values_are_refused_in_one_line(real_tcfreq, worked, args, says):
    done = run_design(*args, worked, tcfreq=real_tcfreq)
    assert done.returncode == 2, done.stderr
    assert done.stderr.count("\n") == 1 and "Traceback" not in done.stderr
    assert done.stderr.startswith(f"tcfreq-design: {says}"), done.stderr


@pytest.mark.parametrize("figure", ["first mode", "lumped"])
def test_primary_tunes_its_taps_to_the_solves_frequency(real_tcfreq, worked, tmp_path, figure):
    lumped = figure == "lumped"
    done = run_design("primary", "--turns", "12", "--wire-diameter", "0.25", "--tank-capacitance", "20",
                      "--primary-voltage", "15", "--grid", GRID, "--json", tmp_path / "p.json", worked,
                      *(["--lumped"] if lumped else []), tcfreq=real_tcfreq)
    assert done.returncode == 0, done.stderr
    figures = json.loads((tmp_path / "p.json").read_text())
    folder = worked / "design" / f"grid-{GRID}{'' if lumped else '-modes'}" / "as-answered"
    summary = json.loads((folder / "summary.json").read_text())
    frequency = summary["F_Hz"] if lumped else summary["modes"]["F_Hz"][0]
    assert figures["frequency_Hz"] == pytest.approx(frequency, rel=1e-12)
    assert done.stdout.startswith(f" tcfreq {'--converged' if lumped else '--modes'} at grid size {GRID}")
    assert ("the lumped figure, converged at grid size" if lumped else "the first mode at grid size") in done.stdout
    taps = figures["primary"]["taps"]
    assert [t["turns"] for t in taps] == list(range(1, 13))
    tank = figures["primary"]["tank"]
    assert tank["C_nF"] == 20
    assert tank["F_low_Hz"] < frequency < tank["F_high_Hz"]
    assert f"tap at {tank['turns']:.2f} turns" in done.stdout
    painted = figures["primary"]["as_painted"]
    assert f"as the grid paints it, the inner turn at {painted['inner_height_in']:.6g} in" in done.stdout
    top = figures["primary"]["top_voltage"]
    assert f"{top['top_kV']:.1f} kV at the top" in done.stdout
    # Beside the terminal's breakout voltage (a converged solve with --breakout): 20 nF at 15 kV passes it.
    static = worked / "design" / f"grid-{GRID}" / "breakout" / "summary.json"
    breakout = json.loads(static.read_text())
    assert top["breakout_kV"] == pytest.approx(breakout["breakout"][0]["onset_top_kV"], rel=1e-12)
    assert top["streamers_first"] == (top["top_kV"] > top["breakout_kV"])
    assert ("streamers will form before the top reaches it" in done.stdout) == top["streamers_first"]
    # Its solve is the command's second, and the grid's scatter is said once, of the figure designed with.
    assert " [2] breakout: " in done.stdout and done.stdout.count("the grid's scatter") == 1
    if not lumped:
        # Tuned to the first mode, the top voltage takes the mode's energy capacitance (V^T C V with the top at
        # 1 V), not the C_eff that tunes L to its frequency.
        assert top["secondary_C_from"] == "option"
        assert top["secondary_C_pF"] == pytest.approx(summary["modes"]["C_energy_pF"], rel=1e-12)
        assert top["top_kV"] == pytest.approx(15 * (20e-9 / (top["secondary_C_pF"] * 1e-12)) ** 0.5, rel=1e-9)


def test_breakout_names_each_terminal_and_none_of_a_bare_coil(real_tcfreq, worked, tmp_path):
    done = run_design("breakout", "--grid", "300", "--json", tmp_path / "b.json", worked, tcfreq=real_tcfreq)
    assert done.returncode == 0, done.stderr
    [first] = json.loads((tmp_path / "b.json").read_text())["terminals"]
    assert first["terminal"] == "first"
    assert abs(first["at"]["angle_degrees"]) < 45 and first["at"]["radius_in"] > 6  # the toroid's outer side
    assert f"{first['onset_top_kV']:.1f}" in done.stdout
    bare = tmp_path / "bare"
    bare.mkdir()
    (bare / "input.txt").write_text(worked_example_answers(bare=True))
    done = run_design("breakout", "--grid", "300", bare, tcfreq=real_tcfreq)
    assert done.returncode == 0, done.stderr
    assert "has no terminal" in done.stdout


def test_the_toroid_by_its_outer_diameter_is_the_same_solve(real_tcfreq, worked):
    # A cord of 4 and a centre-to-centre diameter of 16: the outer diameter 20.
    outer = run_design("sweep", "terminal-outer-diameter=20", "--grid", GRID, worked, tcfreq=real_tcfreq)
    inner = run_design("sweep", "terminal-diameter=16", "--grid", GRID, worked, tcfreq=real_tcfreq)
    assert outer.returncode == 0 and inner.returncode == 0, outer.stderr + inner.stderr
    assert outer.stdout.splitlines()[-2].split()[1:] == inner.stdout.splitlines()[-2].split()[1:]


def test_coil_write_keeps_input_txt_whole_when_the_write_fails(real_tcfreq, worked, tmp_path):
    """Under a file-size limit below input.txt's own size the new file cannot be written: the answers stay byte
    for byte, the message names the file, and no temporary is left beside it."""
    text = "".join(f"* a comment line {i:04d} of the builder's notes, kept as typed\n" for i in range(3000))
    before = (text + (worked / "input.txt").read_text()).encode()
    (worked / "input.txt").write_bytes(before)
    limit = len(before) // 2

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    environment = dict(os.environ, TCFREQ_BINARY=str(real_tcfreq))
    done = subprocess.run(python_command("TCFREQ_DESIGN", "tcfreq_design.py") +
                          ["coil", "--turns", "1000", "--wire-diameter", "0.02", "--write", str(worked)],
                          capture_output=True, text=True, env=environment, preexec_fn=limited, timeout=600)
    assert done.returncode == 1, done.stderr
    assert (worked / "input.txt").read_bytes() == before
    assert f"{worked / 'input.txt'}: cannot be written (File too large); the file as it was is kept" in done.stderr
    assert "Traceback" not in done.stderr and not [p for p in worked.iterdir() if p.name.endswith(".tmp")]


def test_json_that_cannot_be_written_is_named(real_tcfreq, worked, tmp_path):
    target = tmp_path / "no-such-folder" / "c.json"
    done = run_design("coil", "--turns", "1000", "--wire-diameter", "0.02", "--json", target, worked,
                      tcfreq=real_tcfreq)
    assert done.returncode == 1 and done.stderr == f"tcfreq-design: {target}: cannot be written (No such file or " \
        "directory)\n", done.stderr


def test_a_null_figure_is_refused_by_name_and_never_printed():
    """The program writes a figure that cannot be a finite number as null: the tools refuse it, naming it."""
    figures = {"secondary": {"turns": 5, "L_turns_mH": 1.0},
               "primary": {"taps": [{"C_nF": 1.0}, {"C_nF": None}], "top_voltage": {"top_kV": None}},
               "frequency_Hz": None}
    with pytest.raises(ProgramError, match=r"tcfreq --kit gives no finite figure for primary.taps\[1\].C_nF, "
                                           r"primary.top_voltage.top_kV: "):
        no_null(figures, "tcfreq --kit", ("secondary", "primary"))
    # A figure not asked for (the frequency of a kit without tuning) is no refusal.
    assert no_null({"secondary": {"turns": 5}, "frequency_Hz": None}, "k", ("secondary",))["secondary"]["turns"] == 5


def test_primary_transfer_gives_the_programs_firing(real_tcfreq, worked, tmp_path):
    done = run_design("primary", "--turns", "12", "--wire-diameter", "0.25", "--tank-capacitance", "12",
                      "--primary-voltage", "20", "--transfer", "--grid", "150", "--json", tmp_path / "p.json", worked,
                      tcfreq=real_tcfreq)
    assert done.returncode == 0, done.stderr
    circuit = json.loads((tmp_path / "p.json").read_text())["circuit"]
    folder = worked / "design" / "grid-150-modes" / "transfer"
    summary = json.loads((folder / "summary.json").read_text())
    assert circuit == summary["circuit"]
    firing = circuit["primary"]["firing"]
    assert f"first notch at {firing['notch_us']:.3f} us" in done.stdout
    assert f"first peak {firing['peak_kV']:.1f} kV at {firing['peak_us']:.3f} us" in done.stdout
    assert (folder / "transfer.csv").exists()


def test_primary_transfer_needs_the_tank_fired(real_tcfreq, worked):
    done = run_design("primary", "--turns", "12", "--wire-diameter", "0.25", "--tank-capacitance", "12",
                      "--transfer", "--grid", "150", worked, tcfreq=real_tcfreq)
    assert done.returncode == 2
    assert "option '--transfer' needs '--tank-capacitance' and '--primary-voltage'" in done.stderr
