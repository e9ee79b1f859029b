import functools
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

PYTHON_DIR = Path(__file__).resolve().parents[1]
REPO = PYTHON_DIR.parent
sys.path.insert(0, str(PYTHON_DIR))

from tcfreq_tools.answers import answers_of_folder  # noqa: E402

WORKED_EXAMPLE = REPO / "examples" / "worked-example" / "input.txt"
# The built program, as CTest names it.
REAL = os.path.abspath(os.environ.get("TCFREQ_BINARY", REPO / "build" / "tcfreq"))


@functools.lru_cache(maxsize=None)
def worked_example_as_read():
    """The worked example's answers as the built program reads them."""
    if not Path(REAL).is_file():
        pytest.fail(f"{REAL} is missing: build tcfreq first or set TCFREQ_BINARY")
    return answers_of_folder(REAL, str(WORKED_EXAMPLE.parent))


def worked_example_answers(changes=None, bare=False):
    """The worked example's answers as a plain input.txt, with answers changed ({question number: value}); bare,
    with question 3 answered 1 and the questions about the terminals left out, as the program asks a bare coil."""
    answers = worked_example_as_read()
    if bare:
        answers = answers.with_answer("coil", 1)
    for question, value in (changes or {}).items():
        answers = answers.with_answer(question, float(value))
    return answers.plain().decode()


@pytest.fixture(scope="session")
def real_tcfreq():
    """The built tcfreq: a test that needs it fails when it is missing, it is never skipped."""
    if not Path(REAL).is_file() or not os.access(REAL, os.X_OK):
        pytest.fail(f"{REAL} is missing: build tcfreq first or set TCFREQ_BINARY")
    return REAL


def plot_command():
    """The built tcfreq-plot when CTest names it, else the script under the running interpreter."""
    built = os.environ.get("TCFREQ_PLOT")
    return [os.path.abspath(built)] if built else [sys.executable, str(PYTHON_DIR / "tcfreq_plot.py")]


def run_plot(*args, cwd=None):
    return subprocess.run(plot_command() + [str(a) for a in args], cwd=cwd, capture_output=True, text=True,
                          timeout=120)


# The header of output.txt as the program writes it: the worked example's, in its one fixture.
HEADER = REPO / "tests" / "fixtures" / "worked-example-header.txt"


def header_text(**values):
    """The fixture's header with some of its figures changed, by label: {"Ceiling Distance": 8, ...}."""
    lines = HEADER.read_text().splitlines(keepends=True)
    for label, value in values.items():
        at = [i for i, line in enumerate(lines) if line.startswith(f" {label} = ")]
        assert len(at) == 1, label
        lines[at[0]] = f" {label} = {value:f}\n"
    return "".join(lines)


PASS_LINES = ("  1000   C=0.11835       Err%=11735.066406       F=2925935.50\n"
              "  2000   C=1.22076       Err%=931.479370       F=911033.75\n")


def write_output(folder, ceiling, wall, mult=1.0, top=1.0, passes=PASS_LINES):
    (Path(folder) / "output.txt").write_text(header_text(**{"Ceiling Distance": ceiling, "Wall Distance": wall,
                                                           "Scale Multiplier": mult, "Top Voltage": top}) + passes)


def write_table(path, rows, fmt):
    """A dump as tcfreq writes it: every value followed by one space, one row per line."""
    Path(path).write_text("".join("".join(fmt % v for v in row) + "\n" for row in rows))


def mirrored(half_rows):
    """Full-grid rows (columns Wall..1, 0, 1..Wall) from rows given for columns 0..Wall."""
    return [list(reversed(r[1:])) + list(r) for r in half_rows]


@pytest.fixture
def small_run(tmp_path):
    """A hand-made run: walls 3 cells (6 in) away, ceiling 4 cells (8 in) high, so a cell is 2 in square."""
    kinds = mirrored([[0, 0, 0, 0]] * 2 + [[1, 1, 0, 0], [1, 0, 0, 0], [0, 0, 0, 0]])
    volts = mirrored([[0.0, 0.0, 0.0, 0.0], [0.5, 0.3, 0.1, 0.0], [1.0, 1.0, 0.4, 0.0],
                      [1.0, 0.6, 0.3, 0.0], [0.0, 0.0, 0.0, 0.0]])
    stress = [[0.2, 0.3, 0.3, 0.2], [0.4, 0.9, 0.9, 0.4], [0.3, 0.5, 0.5, 0.3]]
    write_output(tmp_path, ceiling=8, wall=6)
    write_table(tmp_path / "diag.xls", kinds, "%d ")
    write_table(tmp_path / "voutput.xls", volts, "%f ")
    write_table(tmp_path / "soutput.xls", stress, "%f ")
    return tmp_path


@pytest.fixture(scope="session")
def worked_example(tmp_path_factory):
    """Result files of the worked example at a given grid size, made by the built tcfreq (once per size)."""
    runs = {}

    def run(grid):
        if grid in runs:
            return runs[grid]
        if not Path(REAL).exists():
            pytest.fail(f"{REAL} is missing: build tcfreq first or set TCFREQ_BINARY")
        folder = tmp_path_factory.mktemp(f"grid{grid}")
        (folder / "input.txt").write_text(worked_example_answers({1: grid}))
        # A new session has no controlling terminal, so the final prompt ends at once.
        done = subprocess.run([REAL], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                              start_new_session=True, timeout=600)
        assert done.returncode == 0, done.stdout.decode(errors="replace")[-2000:]
        for name in ("output.txt", "diag.xls", "voutput.xls", "soutput.xls", "StressMax.txt"):
            assert (folder / name).exists(), name
        runs[grid] = folder
        return folder
    return run


@pytest.fixture(scope="session")
def real_run(worked_example):
    """Result files of the worked example at grid size 100."""
    return worked_example(100)


@pytest.fixture
def fresh_copy(tmp_path):
    """A scratch copy of a run folder, for tests that spoil files."""
    def copy(folder):
        target = tmp_path / "run"
        shutil.copytree(folder, target)
        return target
    return copy


def python_command(variable, script):
    """The built command when CTest names it in the environment variable, else the script under this interpreter."""
    built = os.environ.get(variable)
    return [os.path.abspath(built)] if built else [sys.executable, str(PYTHON_DIR / script)]


@pytest.fixture
def run_dir(tmp_path):
    """A folder holding the worked example's input.txt."""
    folder = tmp_path / "coil"
    folder.mkdir()
    (folder / "input.txt").write_text(WORKED_EXAMPLE.read_text())
    return folder


def run_tool(variable, script, *args, tcfreq, env=None):
    """A Python command (built, or the script) with the program it runs named in TCFREQ_BINARY."""
    environment = dict(os.environ, TCFREQ_BINARY=str(tcfreq), **(env or {}))
    return subprocess.run(python_command(variable, script) + [str(a) for a in args], capture_output=True, text=True,
                          env=environment, timeout=1200)


@pytest.fixture
def fake_tcfreq(tmp_path):
    """The stand-in for tcfreq (fake_tcfreq.py) as an executable named tcfreq."""
    folder = tmp_path / "bin"
    folder.mkdir()
    program = folder / "tcfreq"
    # The stand-in runs the built program's dialogue: named here, so that it needs nothing from the environment.
    program.write_text(f"#!{sys.executable}\nimport os\nos.environ.setdefault('FAKE_TCFREQ_PROGRAM', {REAL!r})\n"
                       + (Path(__file__).parent / "fake_tcfreq.py").read_text())
    program.chmod(0o755)
    return program
