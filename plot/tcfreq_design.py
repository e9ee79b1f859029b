#!/usr/bin/python3
"""tcfreq-design: which toroid, at which height, for the frequency the primary reaches? Converged solves of the
answers of input.txt with one answer swept, the answer that gives a frequency, and what the terminals and the
primary each change."""

import argparse
import os
import sys

# The package lies beside the command, in the sources and in the build.
TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)

from tcfreq_tools import find_tcfreq, missing_module_message, run_command  # noqa: E402

COMMAND = "tcfreq-design"


def checked(parse):
    """An argparse type from a parser that raises ValueError with the reason."""
    def convert(text):
        try:
            return parse(text)
        except ValueError as e:
            raise argparse.ArgumentTypeError(str(e)) from None
    convert.__name__ = parse.__name__
    return convert


def add_common(command, design):
    """The arguments every command has, after its own."""
    command.add_argument("run_dir", nargs="?", default=".", metavar="RUN_DIR",
                         help="folder with the answers, input.txt (default: the current folder)")
    command.add_argument("--grid", type=checked(grid_size), default=design.DEFAULT_GRID, metavar="N",
                         help=f"grid size of every solve (default: {design.DEFAULT_GRID}: "
                              + design.DEFAULT_GRID_REASON.replace("%", "%%") + ")")
    command.add_argument("-o", dest="out_dir", metavar="OUT_DIR",
                         help="folder for the solves and the results (default: RUN_DIR/design)")
    command.add_argument("--answers", metavar="FILE",
                         help="take the answers from FILE instead of RUN_DIR/input.txt: an input.txt, or the "
                              "summary file of a finished run (tcfreq --summary FILE), for answers typed at the "
                              "terminal")


def argument_parser():
    from tcfreq_tools import design
    parser = argparse.ArgumentParser(
        prog=COMMAND,
        description="Converged solves (tcfreq --converged) of the answers of RUN_DIR/input.txt, each in a folder "
                    "OUT_DIR/grid-N/LABEL of its own; a folder whose finished solve matches its answers is reused. "
                    "Answers are named by question number or by name: " + design.answer_names_text() + ". "
                    "tcfreq is the one beside this command, or $TCFREQ_BINARY.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    sweep = commands.add_parser(
        "sweep", help="C and F with one answer swept over values",
        description="C and F with one answer swept over values; writes OUT_DIR/sweep.csv and OUT_DIR/sweep.png "
                    "(C and F against the value, the grid's scatter as a band).")
    sweep.add_argument("values", type=checked(design.parse_sweep), metavar="NAME=FROM:TO:STEP",
                       help="the answer and its values: FROM:TO:STEP (TO included), or a list V1,V2,...")
    target = commands.add_parser(
        "target", help="the value of an answer that gives a frequency",
        description="The value of one answer, inside a range, that gives the frequency: bracketed by the range's "
                    "ends, then found by a secant with bisection. States the frequency reached and how far the "
                    "grid's scatter can move the value (about 95 %); refuses when the frequency is not reached "
                    "inside the range.")
    target.add_argument("frequency", type=checked(frequency), metavar="FREQUENCY", help="in Hz")
    target.add_argument("--vary", type=checked(design.parse_range), required=True, metavar="NAME=LOW:HIGH",
                        help="the answer to vary and its range")
    parts = commands.add_parser(
        "parts", help="what the terminals add and what the primary changes",
        description="C and F as answered, without the terminals (the coil answered bare, in the same room) and "
                    "without the primary and strike rail, and the differences in pF, Hz and percent.")
    for command in (sweep, target, parts):
        add_common(command, design)
    return parser


def grid_size(text):
    from tcfreq_tools.study import LARGEST_GRID, SMALLEST_GRID
    if not text.isdigit() or not SMALLEST_GRID <= int(text) <= LARGEST_GRID:
        raise ValueError(f"'{text}' is not a whole grid size from {SMALLEST_GRID} to {LARGEST_GRID}")
    return int(text)


def frequency(text):
    from tcfreq_tools.design import parse_number
    value = parse_number(text)
    if not value > 0:
        raise ValueError(f"{text} Hz: the frequency must be above 0")
    return value


def read_answers(args):
    """The answers: RUN_DIR/input.txt, or the file --answers names (an input.txt or a summary)."""
    from tcfreq_tools import answers, summary
    path = args.answers or os.path.join(args.run_dir, "input.txt")
    found = answers.read_answer_file(path)
    if found.data.lstrip()[:1] == b"{":
        return answers.from_summary(summary.read_summary(path), path)
    if not args.answers and not found.answer_lines():
        raise answers.AnswerError(f"{path}: holds no answer line, only comments")
    return found


def run(args, say):
    from tcfreq_tools import design
    out_dir = args.out_dir or os.path.join(args.run_dir, "design")
    answers = read_answers(args)
    answers.questions()
    tcfreq = find_tcfreq(sys.argv[0])
    os.makedirs(out_dir, exist_ok=True)
    default = f" (the default: {design.DEFAULT_GRID_REASON})" if args.grid == design.DEFAULT_GRID else ""
    say(f" tcfreq --converged at grid size {args.grid}{default}, answers from {answers.source}, in {out_dir}")
    designer = design.Designer(tcfreq, answers, args.grid, out_dir, say)
    if args.command == "sweep":
        name, values = args.values
        sweep = design.run_sweep(designer, name, values)
        for line in design.sweep_table(sweep):
            say(line)
        design.write_sweep_csv(os.path.join(out_dir, "sweep.csv"), sweep)
        design.draw_sweep(os.path.join(out_dir, "sweep.png"), sweep,
                          f"{sweep.name} swept, the answers of {answers.source}, converged at grid size {args.grid}")
        say(f" wrote {os.path.join(out_dir, 'sweep.csv')} and sweep.png")
    elif args.command == "target":
        name, low, high = args.vary
        result = design.run_target(designer, args.frequency, name, low, high)
        why = result.note or "the search stops within a tenth of the grid's scatter of F"
        say(f" {len(result.steps)} solves; F within {result.tolerance:.2f} Hz of the target: {why}")
        say(f" the grid's scatter of F, +-{design.freq_band(result.reached):.2f} Hz (about 95 %), moves the "
            f"value by +-{result.uncertainty:.3g} {result.unit}")
        say(result.final_line())
    else:
        for line in design.run_parts(designer).lines():
            say(line)


def main(argv=None):
    message = missing_module_message(COMMAND)
    if message:
        print(message, file=sys.stderr)
        return 1
    from tcfreq_tools.design import DesignError
    from tcfreq_tools.results import ResultError
    parser = argument_parser()
    args, rest = parser.parse_known_args(argv)
    # A folder after an option (target 250000 --vary ... RUN_DIR): argparse has given RUN_DIR its default by then.
    if len(rest) == 1 and not rest[0].startswith("-") and args.run_dir == ".":
        args.run_dir = rest[0]
    elif rest:
        parser.error(f"unrecognized arguments: {' '.join(rest)}")
    try:
        run(args, lambda line: print(line, flush=True))
    except (DesignError, ResultError, FileNotFoundError) as e:
        print(f"{COMMAND}: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"{COMMAND}: {e.filename + ': ' if e.filename else ''}{e.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    run_command(main)
