#!/usr/bin/python3
"""tcfreq-design: which toroid, at which height, for the frequency the primary reaches? Solves of the answers of
input.txt with one answer swept, the answer that gives a frequency, what the terminals and the primary each
change, and the primary's taps: on the coil's first mode (tcfreq --modes), or with --lumped on the lumped figure
of converged solves.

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


def add_figure(command):
    """--lumped (and --modes, the default), for the subcommands that design on a solve's frequency."""
    command.add_argument("--lumped", action="store_true",
                         help="work on the lumped figure of converged solves (tcfreq --converged: the painted "
                              "profile's capacitance C and the frequency F of the answered inductance with it), "
                              "the figure of the pass lines, in place of the first mode")
    command.add_argument("--modes", action="store_true",
                         help="work on the coil's first mode (tcfreq --modes): its frequency F1 and C_eff, the "
                              "capacitance that tunes the answered inductance to it; the default")
    return command


# --- sweep ---

def sweep_arguments(commands, design):
    sweep = commands.add_parser(
        "sweep", help="C and F with one answer swept over values",
        description="C and F with one answer swept over values; writes OUT_DIR/sweep-NAME-grid-N-FIGURE.csv "
                    "and .png, named by the answer swept, the grid size and the figure (first-mode or lumped), so "
                    "that earlier sweeps keep their files (C and F against the value, the grid's scatter as a "
                    "band).")
    add_figure(sweep)
    sweep.add_argument("values", type=checked(design.parse_sweep), metavar="NAME=FROM:TO:STEP",
                       help="the answer and its values: FROM:TO:STEP (TO included), or a list V1,V2,...")
    return sweep


def sweep(args, designer, out_dir, say):
    from tcfreq_tools import design
    name, values = args.values
    result = design.run_sweep(designer, name, values)
    for line in design.sweep_table(result):
        say(line)
    csv_path, png_path = (os.path.join(out_dir, result.file_name(kind)) for kind in ("csv", "png"))
    design.write_sweep_csv(csv_path, result)
    design.draw_sweep(png_path, result, f"{result.name} swept, the answers of {designer.answers.source}, "
                                        f"{designer.figure.words} at grid size {args.grid}")
    say(f" wrote {csv_path} and {os.path.basename(png_path)}")


# --- target ---

def target_arguments(commands, design):
    target = commands.add_parser(
        "target", help="the value of an answer that gives a frequency",
        description="The value of one answer, inside a range, that gives the frequency: bracketed by the range's "
                    "ends, then found by a secant with bisection. States the frequency reached and how far the "
                    "grid's scatter can move the value (about 95 %); refuses when the frequency is not reached "
                    "inside the range.")
    add_figure(target)
    target.add_argument("frequency", type=checked(frequency), metavar="FREQUENCY", help="in Hz")
    target.add_argument("--vary", type=checked(design.parse_range), required=True, metavar="NAME=LOW:HIGH",
                        help="the answer to vary and its range")
    return target


def target(args, designer, out_dir, say):
    from tcfreq_tools import design
    name, low, high = args.vary
    result = design.run_target(designer, args.frequency, name, low, high)
    f = designer.figure.f
    why = result.note or f"the search stops within a tenth of the grid's scatter of {f}"
    say(f" {designer.solves} solves; {f} within {result.tolerance:.2f} Hz of the target: {why}")
    say(f" the grid's scatter of {f}, +-{design.freq_band(result.reached):.2f} Hz (about 95 %), moves the "
        f"value by +-{result.uncertainty:.3g} {result.unit}")
    say(result.final_line())


# --- parts ---

def parts_arguments(commands, design):
    return add_figure(commands.add_parser(
        "parts", help="what the terminals add and what the primary changes",
        description="C and F as answered, without the terminals (the coil answered bare, in the same room) and "
                    "without the primary and strike rail, and the differences in pF, Hz and percent."))


def parts(args, designer, out_dir, say):
    from tcfreq_tools import design
    for line in design.run_parts(designer).lines():
        say(line)


# --- coil, primary, breakout: a builder's kit ---

def json_option(command):
    command.add_argument("--json", metavar="FILE", help="also write the figures into FILE as JSON")


def coil_arguments(commands, design):
    coil = commands.add_parser(
        "coil", help="the secondary's inductance from its turns",
        description="The secondary's inductance summed over its turns (every pair of circular turns by Maxwell's "
                    "formula, each turn a loop of round wire), its current sheet's (Nagaoka) and Wheeler's, and "
                    "the wire's length, from the answered diameter and length; no solve. --write puts the summed "
                    "inductance into question 15 of RUN_DIR/input.txt, every other byte kept.")
    coil.add_argument("--turns", required=True, metavar="N", help="the secondary's turns")
    coil.add_argument("--wire-diameter", required=True, metavar="D", help="in the answers' unit")
    coil.add_argument("--write", action="store_true", help="put the summed inductance into RUN_DIR/input.txt")
    json_option(coil)
    return coil


def coil(args, designer, out_dir, say):
    from tcfreq_tools import kit
    answers = designer.answers
    figures = kit.coil_figures(designer.tcfreq, answers, args.turns, args.wire_diameter)
    for line in kit.coil_lines(figures, answers):
        say(line)
    if args.write:
        if args.answers:
            from tcfreq_tools.answers import AnswerError
            raise AnswerError("--write changes RUN_DIR/input.txt, and the answers come from --answers; leave one out")
        value = kit.write_inductance(designer.tcfreq, args.run_dir, figures["secondary"]["L_turns_mH"])
        say(f" wrote inductance={value:g} mH into {os.path.join(args.run_dir, 'input.txt')}")
    if args.json:
        kit.write_json(args.json, {"command": "coil", "answers": answers.source, **figures})


def primary_arguments(commands, design):
    primary = commands.add_parser(
        "primary", help="the primary's inductance, coupling and taps",
        description="The primary's inductance (its turns evenly spaced from the answered inner turn to the outer "
                    "one), its mutual inductance and coupling with the secondary, and the tank capacitance that "
                    "tunes each tap, counted from the inner turn, to the secondary's frequency (its first mode, "
                    "or with --lumped the converged solve's F); with --tank-capacitance the tap for that tank and the two "
                    "frequencies the coupled pair rings at, with --primary-voltage the top voltage if the tank's "
                    "energy passed without loss.")
    primary.add_argument("--turns", required=True, metavar="NP", help="the primary's turns")
    primary.add_argument("--wire-diameter", required=True, metavar="D", help="in the answers' unit")
    primary.add_argument("--secondary-turns", metavar="N",
                         help="the secondary's turns (default: those whose current sheet has the answered inductance)")
    primary.add_argument("--tank-capacitance", metavar="C", help="in nF")
    primary.add_argument("--primary-voltage", metavar="V", help="the tank's voltage, in kV (needs --tank-capacitance)")
    primary.add_argument("--transfer", action="store_true",
                         help="the coil in its circuit (a solve of tcfreq --modes with the primary, needs "
                              "--tank-capacitance and --primary-voltage): the winding's Q, the coupled modes of the "
                              "whole network, the firing's first notch and first peak of the top voltage; "
                              "transfer.csv in the solve's folder")
    add_figure(primary)
    json_option(primary)
    return primary


def primary(args, designer, out_dir, say):
    from tcfreq_tools import kit
    answers = designer.answers
    kit.check_primary(designer.tcfreq, answers, args)  # before the solve
    frequency, source, capacitance = kit.secondary_frequency(designer)
    figures = kit.primary_figures(designer.tcfreq, answers, frequency, args, capacitance,
                                  kit.breakout_voltage(designer, args))
    for line in kit.primary_lines(figures, answers, frequency, source):
        say(line)
    circuit = None
    if args.transfer:
        circuit, folder = kit.transfer_figures(designer, args)
        for line in kit.transfer_lines(circuit, folder):
            say(line)
    if args.json:
        kit.write_json(args.json, {"command": "primary", "answers": answers.source, "frequency_from": source,
                                   **figures, **({"circuit": circuit} if circuit is not None else {})})


def breakout_arguments(commands, design):
    breakout = commands.add_parser(
        "breakout", help="where each terminal breaks out, and at which top voltage",
        description="Each terminal's largest surface field per kV at the top, from a converged solve (tcfreq "
                    "--converged --breakout), where on the terminal it sits, Peek's onset field for its cord radius "
                    "in sea-level air and the top voltage at which the field reaches it.")
    json_option(breakout)
    return breakout


def breakout(args, designer, out_dir, say):
    from tcfreq_tools import kit
    terminals, solve = kit.breakout_figures(designer)
    for line in kit.breakout_lines(terminals, designer.answers):
        say(line)
    if args.json:
        kit.write_json(args.json, {"command": "breakout", "answers": designer.answers.source,
                                   "unit": designer.answers.unit, "grid_size": designer.grid,
                                   "terminals": terminals})


# The subcommands in the order of --help: (name, add its parser, run it).
SUBCOMMANDS = (
    ("sweep", sweep_arguments, sweep),
    ("target", target_arguments, target),
    ("parts", parts_arguments, parts),
    ("coil", coil_arguments, coil),
    ("primary", primary_arguments, primary),
    ("breakout", breakout_arguments, breakout),
)


def argument_parser():
    from tcfreq_tools import design
    parser = argparse.ArgumentParser(
        prog=COMMAND,
        description="Solves of the answers of RUN_DIR/input.txt on the coil's first mode (tcfreq --modes) or, with "
                    "--lumped, on the lumped figure of converged solves (tcfreq --converged), each in a folder "
                    "OUT_DIR/grid-N-modes/LABEL or OUT_DIR/grid-N/LABEL of its own; a folder whose finished solve matches its answers is reused. "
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


# The subcommands that design on a solve's frequency: the first mode by default, the lumped figure with --lumped.
ON_A_FIGURE = ("sweep", "target", "parts", "primary")


def run(args, say):
    from tcfreq_tools import design
    out_dir = args.out_dir or os.path.join(args.run_dir, "design")
    tcfreq = find_tcfreq(sys.argv[0])
    if getattr(args, "lumped", False) and getattr(args, "modes", False):
        from tcfreq_tools.answers import AnswerError
        raise AnswerError("--lumped and --modes name two figures: give one")
    answers = read_answers(args, tcfreq)
    os.makedirs(out_dir, exist_ok=True)
    default = " (the default)" if args.grid == design.DEFAULT_GRID else ""
    # The breakout is the static field's, and coil makes no solve: both on the converged solve.
    lumped = args.command not in ON_A_FIGURE or args.lumped
    designer = design.Designer(tcfreq, answers, args.grid, out_dir, say, lumped)
    if args.command in ON_A_FIGURE:
        figures = (": C is the first mode's C_eff, F its frequency F1 (--lumped for the lumped figure)" if not lumped
                   else ": C and F are the lumped figure of the converged solve, as the pass lines print it")
    else:
        figures = ""
    solve = "--converged" if lumped else "--modes"
    designer.heading = (f" tcfreq {solve} at grid size {args.grid}{default}, answers from {answers.source}, "
                        f"in {out_dir}{figures}")
    args.run(args, designer, out_dir, say)


def main(argv=None):
    message = missing_module_message(COMMAND)
    if message:
        print(message, file=sys.stderr)
        return 1
    from tcfreq_tools.design import DesignError
    from tcfreq_tools.solves import SolveError
    parser = argument_parser()
    args, rest = parser.parse_known_args(argv)
    # A folder after an option (target 250000 --vary ... RUN_DIR): argparse has given RUN_DIR its default by then.
    if len(rest) == 1 and not rest[0].startswith("-") and args.run_dir == ".":
        args.run_dir = rest[0]
    elif rest:
        parser.error(f"unrecognized arguments: {' '.join(rest)}")
    return exit_status_of(COMMAND, lambda: run(args, lambda line: print(line, flush=True)), (DesignError, SolveError))

if __name__ == "__main__":
    run_command(main)
