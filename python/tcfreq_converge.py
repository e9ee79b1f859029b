#!/usr/bin/python3
"""tcfreq-converge: how fine a grid? The answers of input.txt solved at a ladder of grid sizes, converged and on
the coil's modes, and the fine-grid limit of each figure with an honest uncertainty: the lumped C and F, and the
first mode's C_eff and F1."""

import argparse
import os
import sys

# The package lies beside the command, in the sources and in the build.
TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)

from tcfreq_tools import exit_status_of, find_tcfreq, missing_module_message, run_command  # noqa: E402


def grid_list(text):
    from tcfreq_tools.study import parse_grids
    try:
        return parse_grids(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def argument_parser():
    from tcfreq_tools import study
    parser = argparse.ArgumentParser(
        prog="tcfreq-converge",
        description="Solve the answers of RUN_DIR/input.txt with tcfreq --converged at each grid size of a ladder, "
                    "one folder OUT_DIR/grid-N each, fit a smooth trend of the capacitance against the cell size, "
                    "measure the scatter that the rounding of the answers to whole cells adds about it, and state "
                    "the limit of an infinitely fine grid with its uncertainty (95 %), the frequency with it, and "
                    "how near the limit a single solve at a grid size lies; the same for the coil's first mode "
                    "(tcfreq --modes at each grid size, in OUT_DIR/grid-N/modes: its C_eff and F1) unless --lumped "
                    "is given. A ladder too short or too narrow to "
                    "measure the scatter is warned of, and its interval widened. Writes OUT_DIR/convergence.csv and "
                    "OUT_DIR/convergence.png. A folder whose finished solve matches its answers is reused. tcfreq "
                    "is the one beside this command, or $TCFREQ_BINARY.")
    parser.add_argument("run_dir", nargs="?", default=".", metavar="RUN_DIR",
                        help="folder with the answers, input.txt (default: the current folder)")
    parser.add_argument("--grids", type=grid_list, default=list(study.DEFAULT_GRIDS), metavar="LIST",
                        help="comma-separated grid sizes, at least 3; a dozen or more over a factor of 3 measure the "
                             "scatter (default: " f"{','.join(map(str, study.DEFAULT_GRIDS))})")
    parser.add_argument("--plain-runs-up-to", type=int, default=study.PLAIN_RUNS_UP_TO, metavar="N",
                        help="also make the plain run (tcfreq without --converged) at the grid sizes up to N, "
                             "shown beside the converged figure and not fitted; 0 for none (default: "
                             f"{study.PLAIN_RUNS_UP_TO})")
    parser.add_argument("--lumped", action="store_true",
                        help="study the lumped figure of the converged solves only, without the modes solves")
    parser.add_argument("-o", dest="out_dir", metavar="OUT_DIR",
                        help="folder for the solves and the results (default: RUN_DIR/convergence)")
    return parser


def main(argv=None):
    message = missing_module_message("tcfreq-converge")
    if message:
        print(message, file=sys.stderr)
        return 1
    from tcfreq_tools import study
    from tcfreq_tools.solves import SolveError
    from tcfreq_tools.study_csv import write_csv
    from tcfreq_tools.study_picture import draw_picture
    args = argument_parser().parse_args(argv)
    out_dir = args.out_dir or os.path.join(args.run_dir, "convergence")

    def run():
        tcfreq = find_tcfreq(sys.argv[0])
        answers = study.read_answers(tcfreq, args.run_dir)
        os.makedirs(out_dir, exist_ok=True)
        solved = "tcfreq --converged" + ("" if args.lumped else " and tcfreq --modes")
        print(f" {solved} at grid sizes {', '.join(map(str, args.grids))}, in {out_dir}", flush=True)
        result = study.run_study(answers, args.grids, out_dir, tcfreq, args.plain_runs_up_to,
                                 say=lambda line: print(line, flush=True), modes=not args.lumped,
                                 on_terminal=sys.stderr.isatty())
        csv_path, png_path = os.path.join(out_dir, "convergence.csv"), os.path.join(out_dir, "convergence.png")
        write_csv(csv_path, result)
        draw_picture(png_path, result)
        print(f" fit: {study.fit_text(result)}")
        for warning in result.warnings:
            print(f" {warning}")
        print(f" {result.single_solve_line()}")
        mode = result.mode
        if mode:
            print(f" first mode's fit: {study.fit_text(mode, 'C_eff')}")
            for warning in mode.warnings:
                print(f" {warning}")
            print(f" {mode.single_solve_line()}")
        print(f" wrote {csv_path} and {png_path}")
        # The lumped figure, the pass lines' model; then the first mode, the one to tune to.
        print(result.final_line())
        if mode:
            print(mode.final_line())

    return exit_status_of("tcfreq-converge", run, (SolveError,))

if __name__ == "__main__":
    run_command(main)
