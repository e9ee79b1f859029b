"""modes.png: the coil's own modes along the winding (tcfreq --modes), from modes.txt as the program wrote it.

The first three modes' voltages (normalised by the program to the top) and the first mode's current (normalised to
its largest) against the height along the winding, the painted profile (the assumed cubic, as the program painted
it) beside the first mode. Every figure is the program's; nothing is recomputed here.
"""

import numpy as np

from .canvas import new_figure
from .results import ResultError

MODE_COLOURS = ("tab:blue", "tab:orange", "tab:green")
CURRENT_COLOUR = "tab:red"
CUBIC_COLOUR = "black"


def read_modes(path):
    """modes.txt as {column name: array}; 'height' is the height column, 'height_label' its name (with the unit)."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise ResultError(f"{path}: cannot be read ({e.strerror}); it is written by tcfreq --modes") from e
    if not lines or not lines[0].startswith("node\theight ("):
        raise ResultError(f"{path}: not a modes.txt written by tcfreq --modes (its first line names the columns)")
    names = lines[0].split("\t")
    rows = []
    for no, line in enumerate(lines[1:], start=2):
        fields = line.split("\t")
        try:
            values = [float(v) for v in fields]
        except ValueError:
            values = []
        if len(values) != len(names):
            raise ResultError(f"{path} line {no}: not a line of {len(names)} numbers: '{line.strip()}'")
        rows.append(values)
    if len(rows) < 2:
        raise ResultError(f"{path}: fewer than two nodes; the file is cut short")
    table = np.array(rows)
    columns = {name: table[:, i] for i, name in enumerate(names)}
    columns["height"] = table[:, 1]
    columns["height_label"] = names[1]
    return columns


def modes_figure(modes, source="modes.txt"):
    fig = new_figure("modes")
    volts, amps = fig.subplots(1, 2, sharey=True)
    height = modes["height"]
    voltages = sorted((k for k in modes if k.startswith("V") and k[1:].isdigit()), key=lambda k: int(k[1:]))
    # The overtones' tops may stand nearly still, so that over the top's voltage they reach far beyond the first
    # mode's range: they are drawn over their largest, which the legend says.
    for name, colour in zip(voltages, MODE_COLOURS):
        v = modes[name]
        largest = np.max(np.abs(v))
        scaled = name != "V1" and largest > 0
        volts.plot(v / largest if scaled else v, height, color=colour, marker="o", markersize=2.5, linewidth=1.3,
                   label=f"mode {name[1:]}" + (" (over its largest)" if scaled else ""), gid=f"mode-{name[1:]}")
    if "cubic" in modes:
        volts.plot(modes["cubic"], height, color=CUBIC_COLOUR, linestyle="--", linewidth=1.1,
                   label="assumed profile (painted)", gid="cubic")
    volts.axvline(0, color="0.6", linewidth=0.6)
    volts.set_xlabel("voltage along the winding: mode 1 over its top's, the profile over the top voltage")
    volts.set_ylabel(f"{modes['height_label']} above the floor")
    volts.legend(loc="best", fontsize=8)
    volts.set_title("voltage of the first modes", fontsize=10)
    amps.plot(modes["I1"], height, color=CURRENT_COLOUR, marker="o", markersize=2.5, linewidth=1.3,
              label="mode 1", gid="current-1")
    amps.axvline(0, color="0.6", linewidth=0.6)
    amps.set_xlabel("current along the winding, over its largest")
    amps.legend(loc="best", fontsize=8)
    amps.set_title("current of the first mode", fontsize=10)
    fig.suptitle(f"The coil's own modes (tcfreq --modes), {len(height) - 1} segments: {source}", fontsize=11)
    return fig
