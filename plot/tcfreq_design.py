#!/usr/bin/python3
"""tcfreq-design: which toroid, at which height, for the frequency the primary reaches? Converged solves of the
answers of input.txt with one answer swept, the answer that gives a frequency, and what the terminals and the
primary each change.

Each subcommand is a pair of functions: NAME_arguments(commands, design) adds its parser, NAME(args, designer,
out_dir, say) runs it; SUBCOMMANDS lists them in the order of --help. The arguments every subcommand has
(RUN_DIR, --grid, -o, --answers) are added by add_common.
"""

import argparse
import os
import sys

# The package lies beside the command, in the sources and in the build.
TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)

from tcfreq_tools import exit_status_of, find_tcfreq, missing_module_message, run_command  # noqa: E402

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
    """The arguments every subcommand has, after its own."""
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


# --- sweep ---

def sweep_arguments(commands, design):
    sweep = commands.add_parser(
        "sweep", help="C and F with one answer swept over values",
        description="C and F with one answer swept over values; writes OUT_DIR/sweep-NAME.csv and "
                    "OUT_DIR/sweep-NAME.png, named by the answer swept (C and F against the value, the grid's "
                    "scatter as a band).")
    sweep.add_argument("values", type=checked(design.parse_sweep), metavar="NAME=FROM:TO:STEP",
                       help="the answer and its values: FROM:TO:STEP (TO included), or a list V1,V2,...")
    return sweep


def sweep(args, designer, out_dir, say):
    from tcfreq_tools import design
    name, values = args.values
    result = design.run_sweep(designer, name, values)
    for line in design.sweep_table(result):
        say(line)
    csv_path, png_path = (os.path.join(out_dir, f"sweep-{result.name}.{kind}") for kind in ("csv", "png"))
    design.write_sweep_csv(csv_path, result)
    design.draw_sweep(png_path, result, f"{result.name} swept, the answers of {designer.answers.source}, "
                                        f"converged at grid size {args.grid}")
    say(f" wrote {csv_path} and {os.path.basename(png_path)}")


# --- target ---

def target_arguments(commands, design):
    target = commands.add_parser(
        "target", help="the value of an answer that gives a frequency",
        description="The value of one answer, inside a range, that gives the frequency: bracketed by the range's "
                    "ends, then found by a secant with bisection. States the frequency reached and how far the "
                    "grid's scatter can move the value (about 95 %); refuses when the frequency is not reached "
                    "inside the range.")
    target.add_argument("frequency", type=checked(frequency), metavar="FREQUENCY", help="in Hz")
    target.add_argument("--vary", type=checked(design.parse_range), required=True, metavar="NAME=LOW:HIGH",
                        help="the answer to vary and its range")
    return target


def target(args, designer, out_dir, say):
    from tcfreq_tools import design
    name, low, high = args.vary
    result = design.run_target(designer, args.frequency, name, low, high)
    why = result.note or "the search stops within a tenth of the grid's scatter of F"
    say(f" {len(result.steps)} solves; F within {result.tolerance:.2f} Hz of the target: {why}")
    say(f" the grid's scatter of F, +-{design.freq_band(result.reached):.2f} Hz (about 95 %), moves the "
        f"value by +-{result.uncertainty:.3g} {result.unit}")
    say(result.final_line())


# --- parts ---

def parts_arguments(commands, design):
    return commands.add_parser(
        "parts", help="what the terminals add and what the primary changes",
        description="C and F as answered, without the terminals (the coil answered bare, in the same room) and "
                    "without the primary and strike rail, and the differences in pF, Hz and percent.")


def parts(args, designer, out_dir, say):
    from tcfreq_tools import design
    for line in design.run_parts(designer).lines():
        say(line)


# The subcommands in the order of --help: (name, add its parser, run it).
SUBCOMMANDS = (
    ("sweep", sweep_arguments, sweep),
    ("target", target_arguments, target),
    ("parts", parts_arguments, parts),
)


def argument_parser():
    from tcfreq_tools import design
    parser = argparse.ArgumentParser(
        prog=COMMAND,
        description="Converged solves (tcfreq --converged) of the answers of RUN_DIR/input.txt, each in a folder "
                    "OUT_DIR/grid-N/LABEL of its own; a folder whose finished solve matches its answers is reused. "
                    "Answers are named by question number or by the names of the README's table, which tcfreq "
                    "gives. tcfreq is the one beside this command, or $TCFREQ_BINARY.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    for _, add_arguments, run_it in SUBCOMMANDS:
        command = add_arguments(commands, design)
        add_common(command, design)
        command.set_defaults(run=run_it)
    return parser


def grid_size(text):
    """A whole number; the program says which grid sizes it accepts when the answers are checked."""
    if not text.isdigit() or not int(text) > 0:
        raise ValueError(f"'{text}' is not a whole grid size")
    return int(text)


def frequency(text):
    from tcfreq_tools.design import parse_number
    value = parse_number(text)
    if not value > 0:
        raise ValueError(f"{text} Hz: the frequency must be above 0")
    return value


def read_answers(args, tcfreq):
    """The answers: RUN_DIR/input.txt, or the file --answers names (an input.txt or a summary)."""
    from tcfreq_tools import answers
    if args.answers:
        return answers.answers_of_file(tcfreq, args.answers)
    return answers.answers_of_folder(tcfreq, args.run_dir)


def run(args, say):
    from tcfreq_tools import design
    out_dir = args.out_dir or os.path.join(args.run_dir, "design")
    tcfreq = find_tcfreq(sys.argv[0])
    answers = read_answers(args, tcfreq)
    os.makedirs(out_dir, exist_ok=True)
    default = f" (the default: {design.DEFAULT_GRID_REASON})" if args.grid == design.DEFAULT_GRID else ""
    designer = design.Designer(tcfreq, answers, args.grid, out_dir, say)
    designer.heading = (f" tcfreq --converged at grid size {args.grid}{default}, answers from {answers.source}, "
                        f"in {out_dir}")
    args.run(args, designer, out_dir, say)


def main(argv=None):
    message = missing_module_message(COMMAND)
    if message:
        print(message, file=sys.stderr)
        return 1
    from tcfreq_tools.design import DesignError
    parser = argument_parser()
    args, rest = parser.parse_known_args(argv)
    # A folder after an option (target 250000 --vary ... RUN_DIR): argparse has given RUN_DIR its default by then.
    if len(rest) == 1 and not rest[0].startswith("-") and args.run_dir == ".":
        args.run_dir = rest[0]
    elif rest:
        parser.error(f"unrecognized arguments: {' '.join(rest)}")
    return exit_status_of(COMMAND, lambda: run(args, lambda line: print(line, flush=True)), (DesignError,))

if __name__ == "__main__":
    run_command(main)
