"""The pictures of a run: field.png (potential and equipotentials), stress.png (field stress), efield.png (the
field's magnitude and the terminals' surface fields, of a converged solve with --breakout) and convergence.png
(capacitance and change of every pass), drawn from the records and arrays of results and layout.

Every picture says once what its colours and positions are in: positions in the unit of the answers, the potential
and the stress for the run's top voltage (the program computes them in the unit of that voltage, so they scale
with it), the stress in volts per unit of the answers (soutput.xls holds volts per inch whatever the unit).
Conductors have a colour that no potential or stress value has, and every conductor cell is stroked along its
edges, so that conductors one cell thin stay visible at any grid size.
"""

import math
import os

import matplotlib
import numpy as np
from matplotlib import patheffects
from matplotlib.collections import LineCollection
from matplotlib.colors import ListedColormap, LogNorm, Normalize
from matplotlib.lines import Line2D
from matplotlib.patches import Patch

from .canvas import PIXELS, new_figure
from .layout import full_grid_geometry, full_grid_mask, stress_geometry, stress_in_full_grid, stress_peak
from .modes_picture import modes_figure, read_modes
from .results import ResultError, pass_lines, read_cell_kinds, read_table
from .transfer_picture import read_transfer, transfer_figure

# No window: the pictures go to files only, also where no display is.
matplotlib.use("Agg")

FIELD_COLOURS = "viridis"
STRESS_COLOURS = "inferno"
# Cyan: far from every colour of both scales (inferno runs black-purple-red-yellow, viridis purple-teal-yellow).
CONDUCTOR_COLOUR = "#00e5ff"
NO_VALUE_COLOUR = "#d9d9d9"
RING_COLOUR = "#ff3030"
MARK_COLOUR = "#ff3030"
WINDING_COLOUR = "#39ff14"
PRIMARY_COLOUR = "#ff00ff"
FELL_COLOUR = "tab:red"

LABEL_FONT = 7


def frame_room(ax, geo):
    unit = geo.header.unit
    ax.set_xlim(-geo.header.wall, geo.header.wall)
    ax.set_ylim(0, geo.header.ceiling)
    ax.set_aspect("equal")
    ax.set_xlabel(f"distance from the coil's axis ({unit})")
    ax.set_ylabel(f"height above the floor ({unit})")


def cell_edges(mask, geo):
    """The edges between cells inside and outside the mask (rows from the ceiling), as line segments."""
    padded = np.pad(mask, 1)
    rows, cols = np.nonzero((padded[:, 1:] != padded[:, :-1])[1:-1])
    x = geo.x_of_full_column(cols) - geo.dx / 2
    y = geo.y_of_full_row(rows)
    vertical = np.stack([np.stack([x, y - geo.dy / 2], 1), np.stack([x, y + geo.dy / 2], 1)], 1)
    rows, cols = np.nonzero((padded[1:, :] != padded[:-1, :])[:, 1:-1])
    x = geo.x_of_full_column(cols)
    y = geo.y_of_full_row(rows) + geo.dy / 2
    horizontal = np.stack([np.stack([x - geo.dx / 2, y], 1), np.stack([x + geo.dx / 2, y], 1)], 1)
    return np.concatenate([vertical, horizontal])


def draw_conductors(ax, kinds, geo):
    """Conductor cells filled and stroked in the conductor colour; returns the legend entry."""
    conductor = kinds == 1
    ax.imshow(np.ma.masked_where(~conductor, np.ones(kinds.shape)), extent=geo.extent(), origin="upper",
              interpolation="nearest", cmap=ListedColormap([CONDUCTOR_COLOUR]), vmin=0, vmax=1, zorder=2.5)
    ax.add_collection(LineCollection(cell_edges(conductor, geo), colors=CONDUCTOR_COLOUR, linewidths=1.0,
                                     capstyle="projecting", zorder=2.6, gid="conductor-edges"))
    return Patch(facecolor=CONDUCTOR_COLOUR, edgecolor="none", label="conductors")


def dilate(mask, steps):
    """The mask grown by steps cells in all eight directions, so that a straight run of cells gets a rectangle."""
    grown = mask.copy()
    for _ in range(steps):
        step = grown.copy()
        step[1:, :] |= grown[:-1, :]
        step[:-1, :] |= grown[1:, :]
        grown = step.copy()
        grown[:, 1:] |= step[:, :-1]
        grown[:, :-1] |= step[:, 1:]
    return grown


def cells_per_pixel(geo, name):
    """About how many cells of the room fall on one pixel of the picture (the room fills at most 80 % of it)."""
    width, height = PIXELS[name]
    return max((2 * geo.wall_cells + 1) / (0.8 * width), (geo.ceil_cells + 1) / (0.8 * height))


def draw_coil_outlines(ax, header, geo, name):
    """Frames around the secondary winding and the primary, a few pixels clear of their cells so as not to hide
    the stress beside them, where the program has said where they lie; returns the legend entries."""
    coil = header.program
    if coil is None:
        return []
    clearance = max(1, math.ceil(3 * cells_per_pixel(geo, name)))
    entries = []
    for cells, colour, label, gid in ((coil.winding, WINDING_COLOUR, "secondary winding", "winding-outline"),
                                      (coil.primary, PRIMARY_COLOUR, "primary", "primary-outline")):
        if not cells:
            continue
        frame = dilate(full_grid_mask(cells, geo), clearance)
        # Beneath the conductors, so that where a frame crosses another conductor that conductor stays whole.
        # A dark rim keeps the frame visible on the bright colours of high stress.
        rim = [patheffects.Stroke(linewidth=2.6, foreground="black"), patheffects.Normal()]
        ax.add_collection(LineCollection(cell_edges(frame, geo), colors=colour, linewidths=1.6,
                                         capstyle="projecting", zorder=2.4, gid=gid, path_effects=rim))
        entries.append(Line2D([], [], color=colour, linewidth=1.6, path_effects=rim, label=f"{label} (outlined)"))
    return entries


def ring_path(kinds, geo):
    """The Gauss contour cells as one line: ordered by angle around the ring's centre on the axis."""
    rows, cols = np.nonzero(kinds == -1)
    if rows.size == 0:
        return None
    x = geo.x_of_full_column(cols)
    y = geo.y_of_full_row(rows)
    centre = (y.min() + y.max()) / 2
    order = np.lexsort((np.hypot(x, y - centre), np.arctan2(y - centre, x)))
    x, y = x[order], y[order]
    x, y = np.append(x, x[0]), np.append(y, y[0])
    # Where the ring leaves the dumped grid there is a gap; do not bridge it.
    gap = np.hypot(np.diff(x) / geo.dx, np.diff(y) / geo.dy) > 3
    if gap.any():
        cut = np.nonzero(gap)[0] + 1
        x = np.insert(x, cut, np.nan)
        y = np.insert(y, cut, np.nan)
    return x, y


def legend(ax, entries):
    ax.legend(handles=entries, loc="upper right", fontsize=8, framealpha=0.85)


def label_positions(fig, ax, lines, obstacles, spacing_px=34, margin_px=14):
    """One spot per equipotential for its label, in data units, chosen so that no two labels come near each other.

    The crowded lines (close to the terminal, the highest levels) choose first; each takes the point of its line
    farthest from the other lines and from the obstacles (conductors, the Gauss ring: points in data units) among
    the points far enough from the labels already placed. A line without such a point stays unlabelled rather
    than covered: its neighbours' labels tell its level.
    """
    fig.draw_without_rendering()  # fixes the layout, so that data units map to the pixels of the picture
    to_px = ax.transData.transform
    box = ax.bbox
    points = []
    for segments in lines.allsegs:
        px = [to_px(s) for s in segments if len(s)]
        px = np.concatenate(px) if px else np.empty((0, 2))
        px = px[np.isfinite(px).all(axis=1)]
        # Points a pixel or two apart are enough to choose from.
        points.append(px[::max(1, len(px) // 1500)])
    blocked = to_px(obstacles) if len(obstacles) else np.empty((0, 2))
    chosen = {}
    for i in sorted(range(len(points)), key=lambda i: -lines.levels[i]):
        candidates = points[i]
        inside = ((candidates[:, 0] > box.x0 + margin_px) & (candidates[:, 0] < box.x1 - margin_px)
                  & (candidates[:, 1] > box.y0 + margin_px) & (candidates[:, 1] < box.y1 - margin_px))
        candidates = candidates[inside]
        if chosen:
            placed = np.array([to_px(p) for p in chosen.values()])
            far = np.hypot(*(candidates[:, None, :] - placed[None, :, :]).transpose(2, 0, 1)).min(axis=1)
            candidates = candidates[far >= spacing_px]
        if not len(candidates):
            continue
        others = np.concatenate([points[j] for j in range(len(points)) if j != i] + [blocked])
        if len(others):
            clearance = np.concatenate([
                np.hypot(*(block[:, None, :] - others[None, :, :]).transpose(2, 0, 1)).min(axis=1)
                for block in np.array_split(candidates, math.ceil(len(candidates) / 200))])
            best = candidates[np.argmax(clearance)]
        else:
            best = candidates[len(candidates) // 2]
        chosen[lines.levels[i]] = ax.transData.inverted().transform(best)
    return chosen


def field_figure(header, kinds, volts, kinds_path="diag.xls", volts_path="voutput.xls"):
    if kinds.shape != volts.shape:
        raise ResultError(f"{volts_path} has {volts.shape[0]} rows of {volts.shape[1]} values but {kinds_path} "
                          f"has {kinds.shape[0]} of {kinds.shape[1]}; they are not from the same run")
    geo = full_grid_geometry(header, volts.shape, volts_path)
    fig = new_figure("field")
    ax = fig.add_subplot()
    finite = volts[np.isfinite(volts)]
    image = ax.imshow(volts, extent=geo.extent(), origin="upper", interpolation="nearest", cmap=FIELD_COLOURS,
                      vmin=finite.min() if finite.size else None, vmax=finite.max() if finite.size else None)
    fig.colorbar(image, ax=ax, label="potential (V)", shrink=0.85)

    # Conductors above the equipotentials, which end at their surfaces; the contour ring above all.
    entries = [draw_conductors(ax, kinds, geo)]
    ring = ring_path(kinds, geo)
    if ring is not None:
        ax.plot(*ring, color=RING_COLOUR, linewidth=1.2, gid="gauss-ring", zorder=3.5)
        entries.append(Line2D([], [], color=RING_COLOUR, linewidth=1.5, label="Gauss sphere (-1 in diag.xls)"))

    x = geo.x_of_full_column(np.arange(volts.shape[1]))
    y = geo.y_of_full_row(np.arange(volts.shape[0]))
    levels = sorted(header.top_voltage * k / 10 for k in range(1, 10)) if header.top_voltage else []
    if finite.size:
        levels = [v for v in levels if finite.min() < v < finite.max()]
    frame_room(ax, geo)
    legend(ax, entries)
    # The title before the labels: it takes its room from the axes, and the labels are placed in pixels.
    ax.set_title(f"Potential for the top voltage {header.top_voltage:g} V, white lines every 10 % of it; "
                 f"positions in {header.unit_name}, the unit of the answers", fontsize=11)
    if levels:
        lines = ax.contour(x, y, np.ma.masked_invalid(volts), levels=levels, colors="white", linewidths=0.7)
        for level, collection in zip(lines.levels, lines.collections):
            collection.set_gid(f"equipotential {level / header.top_voltage:.0%}")
        rows, cols = np.nonzero(kinds != 0)
        obstacles = np.column_stack([geo.x_of_full_column(cols), geo.y_of_full_row(rows)])
        spots = label_positions(fig, ax, lines, obstacles)
        if spots:
            ax.clabel(lines, levels=list(spots), manual=list(spots.values()), inline=True, inline_spacing=3,
                      fmt=lambda v: f"{v / header.top_voltage:.0%}", fontsize=LABEL_FONT)

    return fig


def stress_norm(stress):
    """Logarithmic colours when the stress spans more than two decades, else linear."""
    finite = stress[np.isfinite(stress)]
    top = finite.max()
    positive = finite[finite > 0]
    if top > 0 and positive.min() < top / 100:
        # Deep inside conductors the stress is 0; six decades below the peak are enough to see the field.
        return LogNorm(vmin=max(positive.min(), top * 1e-6), vmax=top)
    return Normalize(vmin=min(finite.min(), 0), vmax=top if top > 0 else 1)


def stress_figure(header, stress, kinds, stress_path="soutput.xls", kinds_path="diag.xls"):
    geo = stress_geometry(header, stress, kinds, stress_path, kinds_path)
    # Volts per inch in the file; volts per unit of the answers in the picture, beside positions in that unit.
    stress = stress * header.inches_per_unit
    peak = stress_peak(stress, geo, stress_path)
    norm = stress_norm(stress)
    log = isinstance(norm, LogNorm)

    full = stress_in_full_grid(stress, geo)
    if log:
        full = np.where(np.isfinite(full), np.maximum(full, norm.vmin), np.nan)
    cmap = matplotlib.colormaps[STRESS_COLOURS].with_extremes(bad=NO_VALUE_COLOUR)

    fig = new_figure("stress")
    ax = fig.add_subplot()
    image = ax.imshow(full, extent=geo.extent(), origin="upper", interpolation="nearest", cmap=cmap, norm=norm)
    fig.colorbar(image, ax=ax, shrink=0.85, extend="min" if log else "neither",
                 label=f"stress (V/{header.unit})" + (", logarithmic scale" if log else ""))
    entries = []
    if kinds is not None:
        entries.append(draw_conductors(ax, kinds, geo))
    entries += draw_coil_outlines(ax, header, geo, "stress")
    ax.plot(peak.xs, peak.ys, linestyle="none", marker="o", markersize=14, markerfacecolor="none",
            markeredgecolor=MARK_COLOUR, markeredgewidth=2, gid="stress-max", zorder=4)
    entries.append(Line2D([], [], linestyle="none", marker="o", markersize=9, markerfacecolor="none",
                          markeredgecolor=MARK_COLOUR, markeredgewidth=2, label="largest stress"))
    frame_room(ax, geo)
    legend(ax, entries)
    unit = header.unit
    ax.set_title(f"Field stress in V/{unit} for the top voltage {header.top_voltage:g} V: the mean potential step "
                 f"to the four neighbours,\nnot the field's magnitude |E| (about half of it along an axis; |E| and "
                 f"breakout: efield.png of tcfreq --converged --breakout)\n"
                 f"largest {peak.value:.6f} V/{unit} at radius {peak.radius:.4g} {unit}, height {peak.height:.4g} "
                 f"{unit} (circled); positions in {header.unit_name}, the unit of the answers", fontsize=10)
    return fig


def breakout_marks(summary):
    """The terminals' largest surface fields of a converged solve with --breakout, from its summary: a list of
    dicts, empty where the summary has none."""
    marks = []
    unit = (summary or {}).get("length_unit")
    for t in (summary or {}).get("breakout") or []:
        try:
            marks.append({"terminal": str(t["terminal"]), "field": 1000 * float(t["field_kV_per_cm_per_kV"]),
                          "radius": float(t["at"][f"radius_{unit}"]), "height": float(t["at"][f"height_{unit}"]),
                          "onset": float(t["onset_kV_per_cm"]), "onset_top_kV": float(t["onset_top_kV"])})
        except (KeyError, TypeError, ValueError) as e:
            raise ResultError(f"the summary's breakout is not as tcfreq --breakout writes it ({e!r})") from None
    return marks


def efield_figure(header, magnitude, kinds, summary, field_path="efield.xls", kinds_path="diag.xls"):
    """The field's magnitude of a converged solve (efield.xls, volts per centimetre for each kilovolt at the top, as
    the program computed it), the terminals' largest surface fields circled and marked on the colour scale with
    Peek's onset there and the top voltage that reaches it (the summary's breakout)."""
    if kinds.shape != magnitude.shape:
        raise ResultError(f"{field_path} has {magnitude.shape[0]} rows of {magnitude.shape[1]} values but "
                          f"{kinds_path} has {kinds.shape[0]} of {kinds.shape[1]}; they are not from the same run")
    geo = full_grid_geometry(header, magnitude.shape, field_path)
    marks = breakout_marks(summary)
    # The surface fields on the scale too: fitted a few cells out, they lie above the cells beside the surface.
    norm = stress_norm(np.append(magnitude.ravel(), [m["field"] for m in marks]))
    log = isinstance(norm, LogNorm)
    shown = np.where(np.isfinite(magnitude), np.maximum(magnitude, norm.vmin), np.nan) if log else magnitude
    cmap = matplotlib.colormaps[STRESS_COLOURS].with_extremes(bad=NO_VALUE_COLOUR)
    fig = new_figure("efield")
    ax = fig.add_subplot()
    image = ax.imshow(shown, extent=geo.extent(), origin="upper", interpolation="nearest", cmap=cmap, norm=norm)
    bar = fig.colorbar(image, ax=ax, shrink=0.85, extend="min" if log else "neither",
                       label="|E| in V/cm for 1 kV at the top" + (", logarithmic scale" if log else ""))
    entries = [draw_conductors(ax, kinds, geo)]
    entries += draw_coil_outlines(ax, header, geo, "efield")
    lines = []
    for mark in marks:
        # Both sides of the mirrored section: the surface field is a ring about the axis.
        ax.plot([-mark["radius"], mark["radius"]], [mark["height"]] * 2, linestyle="none", marker="o",
                markersize=14, markerfacecolor="none", markeredgecolor=MARK_COLOUR, markeredgewidth=2,
                gid=f"surface-field-{mark['terminal']}", zorder=4)
        bar.ax.axhline(mark["field"], color=MARK_COLOUR, linewidth=2, gid=f"surface-field-scale-{mark['terminal']}")
        lines.append(f"{mark['terminal']} terminal: largest surface field {mark['field']:.4g} V/cm per kV (circled, red "
                     f"on the scale);\nPeek's onset there {mark['onset']:.4g} kV/cm: breakout at "
                     f"{mark['onset_top_kV']:.4g} kV at the top")
    if marks:
        entries.append(Line2D([], [], linestyle="none", marker="o", markersize=9, markerfacecolor="none",
                              markeredgecolor=MARK_COLOUR, markeredgewidth=2, label="terminal's largest surface field"))
    elif summary is None or "breakout" not in summary:
        lines.append("no terminals' surface fields: the summary of tcfreq --converged --breakout was not found")
    else:
        lines.append("no terminal of cord above 0: no surface field to mark")
    frame_room(ax, geo)
    legend(ax, entries)
    ax.set_title(f"|E|, the converged field's magnitude, in V/cm for each kV at the top; positions in "
                 f"{header.unit_name}\n" + "\n".join(lines), fontsize=10)
    return fig


# A plain run stops at the first pass whose change of C is below this many percent, either way. The program's
# figure, said in its --help; a test holds this copy to it.
SETTLED_CHANGE_PERCENT = 0.0001


def settled(last):
    return math.isfinite(last.change) and abs(last.change) < SETTLED_CHANGE_PERCENT


def no_offset(*axes):
    """Tick labels that say their figures whole: an offset (+2.166e1 above ticks of 0.0002) is read as the figure."""
    for ax in axes:
        for axis in (ax.xaxis, ax.yaxis):
            if axis.get_scale() == "linear":
                axis.get_major_formatter().set_useOffset(False)


def one_solve_figure(last, summary):
    """A solve of one report (a modes run's direct solve, a converged solve that settled at its first report): no
    history to draw, so its figures as the program gave them, with the first mode's where the summary has them."""
    fig = new_figure("convergence")
    ax = fig.add_subplot()
    ax.set_axis_off()
    summary = summary or {}
    modes = summary.get("modes") if isinstance(summary.get("modes"), dict) else None
    if summary.get("solve") == "modes":
        title = "One direct solve of the coil's equations (tcfreq --modes): no passes, nothing converged"
        lines = [f"lumped figure (the pass line of output.txt): C = {last.cap_pf:.5f} pF, F = {last.freq:.2f} Hz"]
    else:
        title = (f"One converged solve (tcfreq --converged), settled at its first report after {last.sweeps} "
                 "sweeps: no change between reports to draw")
        lines = [f"C = {last.cap_pf:.5f} pF, F = {last.freq:.2f} Hz (the pass line of output.txt)"]
    if modes:
        c_eff, freqs = modes.get("C_eff_pF"), modes.get("F_Hz") or []
        if isinstance(c_eff, (int, float)) and freqs and isinstance(freqs[0], (int, float)):
            lines.append(f"first mode (the summary's modes): C_eff = {c_eff:.5f} pF, F = {freqs[0]:.2f} Hz")
    for i, line in enumerate(lines):
        ax.text(0.5, 0.62 - 0.12 * i, line, ha="center", va="center", transform=ax.transAxes, fontsize=14,
                gid=f"figure-{i + 1}")
    fig.suptitle(title, fontsize=11)
    return fig


def convergence_figure(passes, converged=False, summary=None):
    """The passes of a plain run, or the reports of a converged solve (converged): the capacitance of each and the
    size of its change. A converged solve is one solve whose reports are not a history of settling, and its first
    report has no earlier one to change from; one of a single report is drawn as its figures. A plain run whose
    last change is above the stop was stopped before it settled, and says so."""
    if converged and len(passes) == 1:
        return one_solve_figure(passes[0], summary)
    fig = new_figure("convergence")
    top, bottom = fig.subplots(2, 1, sharex=True)
    sweeps = np.array([p.sweeps for p in passes], dtype=float)
    # An infinite or undefined figure of a pass has no place on the scale; leave a gap.
    cap = np.array([p.cap_pf if math.isfinite(p.cap_pf) else np.nan for p in passes])
    change = np.array([p.change if math.isfinite(p.change) else np.nan for p in passes])
    if converged:
        change[0] = np.nan  # against the start's 0.001 pF, no earlier report

    top.plot(sweeps, cap, marker="o", markersize=3, gid="capacitance")
    top.set_ylabel("capacitance (pF)")
    top.grid(True, alpha=0.3)

    # The size of the change on a log scale; its sign is shown by marking the passes that go against the run's
    # way: where the capacitance fell in a run that rises to its figure, where it rose in one that falls to it (as
    # the winding's own charge does from above). A change printed as 0 has no place on the log scale, a gap.
    size = np.abs(change)
    size[size == 0] = np.nan
    bottom.set_yscale("log")
    last = passes[-1]
    if converged and not np.isfinite(size).any():
        bottom.text(0.5, 0.5, "one converged solve: no change between its reports to show", ha="center",
                    va="center", transform=bottom.transAxes, fontsize=11, gid="one-solve")
    else:
        bottom.plot(sweeps, size, marker="o", markersize=3, color="tab:orange", gid="change",
                    label="size of the change" + (" since the previous report" if converged else ""))
    fell, rose = change < 0, change > 0
    falling = np.count_nonzero(fell[1:]) > np.count_nonzero(rose[1:])
    against = rose if falling else fell
    against[0] = against[0] and not falling  # the first pass rises from nothing in any run
    if against.any() and not converged:
        bottom.plot(sweeps[against], size[against], linestyle="none", marker="^" if falling else "v", markersize=7,
                    color=FELL_COLOUR, gid="change-rose" if falling else "change-fell",
                    label=f"passes where the capacitance {'rose' if falling else 'fell'}")
    if not converged:
        # The program's rule that ends a plain run: where it stops, and where this run ended.
        bottom.axhline(SETTLED_CHANGE_PERCENT, color="tab:green", linestyle=":", linewidth=1, gid="stop",
                       label=f"the stop, {SETTLED_CHANGE_PERCENT:g} %")
        if math.isfinite(last.change) and last.change != 0:
            bottom.axhline(abs(last.change), color="grey", linestyle="--", linewidth=1, gid="last-change",
                           label=f"the last pass's change, {abs(last.change):g} %")
    if bottom.get_legend_handles_labels()[0]:
        bottom.legend(loc="upper right", fontsize=9)
    bottom.set_ylabel("size of the change since\nthe previous pass (%)")
    bottom.set_xlabel("sweeps")
    bottom.grid(True, which="both", alpha=0.3)
    no_offset(top, bottom)

    if converged:
        title = (f"One converged solve (tcfreq --converged), {len(passes)} report(s): after {last.sweeps} sweeps "
                 f"C = {last.cap_pf:.5f} pF, F = {last.freq:.2f} Hz")
    else:
        title = (f"Convergence: after {last.sweeps} sweeps C = {last.cap_pf:.5f} pF, change {last.change:.6f} %, "
                 f"F = {last.freq:.2f} Hz")
        if not settled(last):
            title += (f"\nNOT SETTLED: the last change is above the stop, {SETTLED_CHANGE_PERCENT:g} %: the run "
                      "ended before it finished, and C is not its figure")
    fig.suptitle(title, fontsize=11, color="black" if converged or settled(last) else "tab:red")
    return fig


def draw(name, run, run_dir, converged=False, summary=None):
    """The named picture of the run in run_dir, whose output.txt has been read into run; converged for the files of
    a solve to the end of its equations (its summary, a dict, says so)."""
    path = lambda f: os.path.join(run_dir, f)
    if name == "field":
        return field_figure(run.header, read_cell_kinds(path("diag.xls")), read_table(path("voutput.xls")),
                            path("diag.xls"), path("voutput.xls"))
    if name == "stress":
        return stress_figure(run.header, read_table(path("soutput.xls")), read_cell_kinds(path("diag.xls")),
                             path("soutput.xls"), path("diag.xls"))
    if name == "efield":
        return efield_figure(run.header, read_table(path("efield.xls")), read_cell_kinds(path("diag.xls")), summary,
                             path("efield.xls"), path("diag.xls"))
    if name == "modes":
        return modes_figure(read_modes(path("modes.txt")), path("modes.txt"))
    if name == "transfer":
        return transfer_figure(read_transfer(path("transfer.csv")), summary, path("transfer.csv"))
    return convergence_figure(pass_lines(run), converged, summary)
