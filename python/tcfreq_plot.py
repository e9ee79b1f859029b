#!/usr/bin/python3
"""tcfreq-plot: draws the result files of a tcfreq run as pictures.

Reads output.txt, diag.xls, voutput.xls and soutput.xls from a run folder and writes field.png, stress.png and
convergence.png; where the folder holds efield.xls (tcfreq --converged --breakout), also efield.png; where it holds
modes.txt (tcfreq --modes), also modes.png; where it holds transfer.csv (tcfreq --modes
--primary-voltage), also transfer.png. Needs Python 3 with numpy and matplotlib (Debian: python3-numpy, python3-matplotlib).
"""

import argparse
import os
import sys

from tcfreq_tools import missing_module_message

PICTURES = ("field", "stress", "efield", "convergence", "modes", "transfer")
# Drawn by default only where the run wrote their file.
OPTIONAL = {"efield": "efield.xls", "modes": "modes.txt", "transfer": "transfer.csv"}


def parse_only(text):
    names = [n.strip() for n in text.split(",") if n.strip()]
    unknown = [n for n in names if n not in PICTURES]
    if unknown or not names:
        raise argparse.ArgumentTypeError(f"'{text}': choose from {', '.join(PICTURES)}, separated by commas")
    return [n for n in PICTURES if n in names]


def argument_parser():
    parser = argparse.ArgumentParser(
        prog="tcfreq-plot",
        description="Draw the result files of a tcfreq run (output.txt, diag.xls, voutput.xls, soutput.xls) as "
                    "pictures: field.png (potential, equipotentials, conductors and Gauss contour), stress.png "
                    "(field stress, the mean potential step to the neighbours, with the winding and the primary "
                    "outlined and the largest value circled), efield.png where tcfreq --converged --breakout wrote "
                    "efield.xls (the field's magnitude per kV at the top, the terminals' largest surface fields and "
                    "Peek's onset marked) and "
                    "convergence.png (capacitance and size of the change of every pass); from modes.txt, where "
                    "tcfreq --modes wrote it, modes.png (the first three modes' voltages and the first one's "
                    "current along the winding, the assumed profile beside them); from transfer.csv, where tcfreq "
                    "--modes --primary-voltage wrote it, transfer.png (the primary current and the top voltage "
                    "against time, the first notch marked from the summary).")
    parser.add_argument("run_dir", nargs="?", default=".", metavar="RUN_DIR",
                        help="folder with the result files of a run (default: the current folder)")
    parser.add_argument("-o", dest="out_dir", default=".", metavar="OUT_DIR",
                        help="folder for the pictures, made if missing (default: the current folder)")
    parser.add_argument("--only", type=parse_only, default=None, metavar="LIST",
                        help="draw only these pictures, comma-separated: field,stress,efield,convergence,modes,"
                             "transfer (default: all, efield where RUN_DIR has efield.xls, modes where it has "
                             "modes.txt, transfer where it has transfer.csv)")
    parser.add_argument("--summary", metavar="FILE",
                        help="the run's summary file (tcfreq --summary FILE), which says whether the files are of "
                             "a converged solve (default: RUN_DIR/summary.json where it exists)")
    return parser


def program_layout_of(run_dir):
    """What the program says of the run's answers (RUN_DIR/input.txt, read by tcfreq --answers): the unit's name,
    the cell and where the winding and the primary lie. None, with a note, where it cannot be asked or its cells
    are not those of the run's files; the pictures are then drawn without the outlines, in units of the header's
    scale."""
    from tcfreq_tools import find_tcfreq
    from tcfreq_tools.answers import ask_program
    from tcfreq_tools.results import ResultError, program_layout
    input_txt = os.path.join(run_dir, "input.txt")
    try:
        if not os.path.isfile(input_txt):
            raise ResultError(f"{input_txt}: no such file")
        layout = program_layout(ask_program(find_tcfreq(sys.argv[0]), run_dir), "tcfreq --answers")
        kinds = os.path.join(run_dir, "diag.xls")
        if os.path.exists(kinds):
            with open(kinds, "rb") as f:
                cols = len(f.readline().split())
                rows = 1 + sum(1 for _ in f)
            if (cols // 2, rows - 1) != (layout.cells["wall"], layout.cells["ceiling"]):
                raise ResultError(f"{input_txt} gives a room of {layout.cells['wall']} x {layout.cells['ceiling']} "
                                  f"cells, {kinds} one of {cols // 2} x {rows - 1}: they are not of the same run")
        return layout
    except (ResultError, FileNotFoundError) as e:
        print(f"tcfreq-plot: note: the winding and the primary are not outlined and positions are in the header's "
              f"scale: {e}", file=sys.stderr)
        return None


def main(argv=None):
    args = argument_parser().parse_args(argv)
    message = missing_module_message("tcfreq-plot")
    if message:
        print(message, file=sys.stderr)
        return 1
    from tcfreq_tools.canvas import DPI
    from tcfreq_tools.pictures import draw
    from tcfreq_tools.results import ResultError, read_run_file

    from tcfreq_tools.summary import read_summary
    summary_path = args.summary or os.path.join(args.run_dir, "summary.json")
    try:
        run = read_run_file(os.path.join(args.run_dir, "output.txt"))
        summary = read_summary(summary_path) if args.summary or os.path.exists(summary_path) else None
        # The modes' lumped figure is one solve to the end of its equations, as a converged solve's is.
        converged = summary is not None and summary.get("solve") in ("converged", "modes")
        run.header.program = program_layout_of(args.run_dir)
        os.makedirs(args.out_dir, exist_ok=True)
    except ResultError as e:
        print(f"tcfreq-plot: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"tcfreq-plot: cannot make the folder {args.out_dir}: {e.strerror}", file=sys.stderr)
        return 1

    only = args.only
    if only is None:
        only = [n for n in PICTURES if n not in OPTIONAL or os.path.exists(os.path.join(args.run_dir, OPTIONAL[n]))]
    failed = False
    for name in only:
        target = os.path.join(args.out_dir, f"{name}.png")
        try:
            draw(name, run, args.run_dir, converged, summary).savefig(target, dpi=DPI)
        except ResultError as e:
            print(f"tcfreq-plot: {name}.png not drawn: {e}", file=sys.stderr)
            failed = True
            continue
        except OSError as e:
            print(f"tcfreq-plot: cannot write {target}: {e.strerror}", file=sys.stderr)
            failed = True
            continue
        print(f" wrote {target}")
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
    except Exception as e:
        print(f"tcfreq-plot: unexpected error ({type(e).__name__}): {e}", file=sys.stderr)
        sys.exit(1)
