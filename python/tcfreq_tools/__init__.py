"""Tools for the result files of tcfreq runs.

results        reads a run folder (output.txt, diag.xls, voutput.xls, soutput.xls) into records and arrays
layout         says where the cells of those arrays lie: positions in the user's unit, masks of named cells
pictures       draws them: the field, the stress and the convergence of a run
answers        the answers as the program accepted them (tcfreq --answers), by name, and checked copies of them
solves         one solve of a set of answers in its folder, read back from its summary
solve_record   the record by which a finished solve's folder is reused
schedule       the study's plan of grid sizes and its time to go
fit            extrapolates capacitances at a ladder of cell sizes to the limit of an infinitely fine grid
study          runs that ladder with tcfreq --converged and reports the limit with its uncertainty
study_csv      writes the study's table
study_picture  draws the study's picture
summary        reads the summary file a run writes with tcfreq --summary
design         sweeps an answer, finds the answer for a frequency and compares the parts, on converged solves

Its modules import numpy (and pictures matplotlib) when they are loaded; a command calls missing_module()
first (through missing_module_message), so that it can say which one is lacking instead of failing with a
traceback.
"""

import importlib.util
import sys
import os


def missing_module(*names):
    """The first of the named modules that this interpreter cannot import, or None."""
    for name in names:
        if importlib.util.find_spec(name) is None:
            return name
    return None


def missing_module_message(command):
    """What the command says when numpy or matplotlib is missing for this interpreter; None when both are there."""
    missing = missing_module("numpy", "matplotlib")
    if not missing:
        return None
    return (f"{command}: the Python module {missing} is missing for {sys.executable}; it needs numpy and "
            "matplotlib (Debian: apt-get install python3-numpy python3-matplotlib, then run it with /usr/bin/python3)")


def run_command(main):
    """Ends the process with the status main returns; an interrupt (Ctrl-C) ends it with 130, as a shell reports
    one, without a traceback."""
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)


# A mistake in what the user gave (an argument, an answer the program refuses): one line, and this status.
USER_ERROR = 2


def exit_status_of(command, action, failures=()):
    """Runs action and returns the command's exit status: 0, USER_ERROR for answers or arguments the program
    refuses (answers.AnswerError), 1 for a failure of the program or a file (results.ResultError, the given
    failures, OSError); each error said in one line on standard error, without a traceback."""
    from .answers import AnswerError
    from .results import ResultError
    try:
        action()
    except AnswerError as e:
        print(f"{command}: {e}", file=sys.stderr)
        return USER_ERROR
    except (ResultError, FileNotFoundError, *failures) as e:
        print(f"{command}: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"{command}: {e.filename + ': ' if e.filename else ''}{e.strerror}", file=sys.stderr)
        return 1
    return 0


def find_tcfreq(command):
    """The program the command runs: $TCFREQ_BINARY, else the tcfreq beside the command (followed through links)."""
    named = os.environ.get("TCFREQ_BINARY")
    path = os.path.abspath(named) if named else os.path.join(os.path.dirname(os.path.realpath(command)), "tcfreq")
    if not os.access(path, os.X_OK):
        raise FileNotFoundError(f"cannot find the program tcfreq at {path}; build it, or name it in TCFREQ_BINARY")
    return path
