"""transfer.png: the firing of tcfreq --modes with a charged tank, from transfer.csv as the program wrote it.

The primary's current and the top voltage against time, the first notch (the primary's energy at its lowest in the
first beat) marked where the run's summary gives it. Every figure is the program's; nothing is recomputed here.
"""

import numpy as np

from .canvas import new_figure
from .results import ResultError

COLUMNS = ("t_us", "primary_A", "tank_V", "top_V", "primary_J", "secondary_J")
CURRENT_COLOUR = "tab:blue"
TOP_COLOUR = "tab:red"
NOTCH_COLOUR = "black"


def read_transfer(path):
    """transfer.csv as {column name: array}."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise ResultError(f"{path}: cannot be read ({e.strerror}); it is written by tcfreq --modes with "
                          f"--primary-voltage") from e
    if not lines or tuple(lines[0].split(",")) != COLUMNS:
        raise ResultError(f"{path}: not a transfer.csv written by tcfreq (its first line names the columns)")
    rows = []
    for no, line in enumerate(lines[1:], start=2):
        try:
            values = [float(v) for v in line.split(",")]
        except ValueError:
            values = []
        if len(values) != len(COLUMNS):
            raise ResultError(f"{path} line {no}: not a line of {len(COLUMNS)} numbers: '{line.strip()}'")
        rows.append(values)
    if len(rows) < 2:
        raise ResultError(f"{path}: fewer than two samples; the file is cut short")
    table = np.array(rows)
    return {name: table[:, i] for i, name in enumerate(COLUMNS)}


def firing_of(summary):
    """The summary's firing object, or None."""
    try:
        return summary["circuit"]["primary"]["firing"]
    except (KeyError, TypeError):
        return None


def transfer_figure(transfer, summary=None, source="transfer.csv"):
    fig = new_figure("transfer")
    amps, volts = fig.subplots(2, 1, sharex=True)
    t = transfer["t_us"]
    amps.plot(t, transfer["primary_A"], color=CURRENT_COLOUR, linewidth=0.8, gid="primary-current")
    amps.set_ylabel("primary current (A)")
    volts.plot(t, transfer["top_V"] / 1e3, color=TOP_COLOUR, linewidth=0.8, gid="top-voltage")
    volts.set_ylabel("top voltage (kV)")
    volts.set_xlabel("time since the gap fired (microseconds)")
    firing = firing_of(summary)
    if firing is not None and firing.get("notch_us") is not None:
        notch = firing["notch_us"]
        for ax in (amps, volts):
            ax.axvline(notch, color=NOTCH_COLOUR, linestyle="--", linewidth=1.0, gid="first-notch")
        amps.annotate(f"first notch {notch:.3f} us", xy=(notch, 0), xytext=(4, 4), textcoords="offset points",
                      fontsize=8)
        if firing.get("peak_us") is not None:
            # The program gives the peak's magnitude; its sign is the top voltage's at the nearest sample.
            nearest = int(np.argmin(np.abs(t - firing["peak_us"])))
            sign = 1 if transfer["top_V"][nearest] >= 0 else -1
            volts.plot([firing["peak_us"]], [sign * firing["peak_kV"]], marker="o", color=NOTCH_COLOUR,
                       linestyle="none", gid="first-peak",
                       label=f"first peak {firing['peak_kV']:.1f} kV at {firing['peak_us']:.3f} us")
            volts.legend(loc="best", fontsize=8)
        said = "the first notch marked"
    else:
        said = "no summary with the firing: the first notch is not marked"
    fig.suptitle(f"The firing (tcfreq --modes --primary-voltage): {source}; {said}", fontsize=11)
    return fig
