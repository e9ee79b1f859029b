"""The reader of a run's summary file (`tcfreq --summary FILE`): every figure a tool needs, as the program made it.

The tools take the program's figures from here (or from its pass lines) and recompute none of its formulas.
"""

import json

from .results import ResultError

def read_summary(path):
    """The summary at `path` as a dict; a missing or damaged file raises ResultError naming it."""
    try:
        with open(path, encoding="utf-8") as f:
            summary = json.load(f)
    except OSError as e:
        raise ResultError(f"{path}: cannot be read ({e.strerror})") from e
    except ValueError as e:
        raise ResultError(f"{path}: not a summary written by tcfreq ({e})") from e
    if not isinstance(summary, dict) or summary.get("program") != "tcfreq":
        raise ResultError(f"{path}: not a summary written by tcfreq")
    if isinstance(summary.get("refusal"), dict):
        from .answers import refusal_message
        raise ResultError(f"{path}: the run stopped and holds no figures: {refusal_message(summary['refusal'])}")
    return summary


def first_mode(summary, path):
    """The first mode of a modes solve's summary (tcfreq --modes): C_eff in pF and its frequency in Hz, as the
    program wrote them in its 'modes' object; a summary without them raises ResultError naming it."""
    modes = summary.get("modes")
    figures = (modes.get("C_eff_pF"), (modes.get("F_Hz") or [None])[0]) if isinstance(modes, dict) else (None, None)
    if not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in figures):
        raise ResultError(f"{path}: no first mode (its 'modes' object with C_eff_pF and F_Hz); "
                          "it is not the summary of tcfreq --modes")
    return figures
