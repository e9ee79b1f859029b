"""The study's picture, convergence.png: the solves against the cell size, the fits and the limit; the first
mode's C_eff in a panel of its own below the lumped C where the study solved the modes."""

import numpy as np

from .replace_file import replace_file


def draw_panel(ax, fit, fitted, plain, unit, c, solves, title):
    """One figure's panel: its solves (fitted, finest last), the kept fits' band, the closest fit, where a single
    solve lies and the limit."""
    h = np.array([s.cell_size for s in fitted])
    values = np.array([s.cap_pf for s in fitted])
    span = np.linspace(0, h.max() * 1.05, 300)
    low, high = fit.band(span)
    ax.fill_between(span, low, high, color="tab:blue", alpha=0.18, linewidth=0,
                    label="range of the kept fits (95 %)", gid="band")
    ax.plot(span, fit.closest.curve(span), color="tab:blue", linewidth=1.2,
            label=f"closest fit, {c} = {c}0 + a h^{fit.closest.order:g}", gid="fit")
    single = fit.within(span)
    ax.plot(span, fit.limit + single, color="tab:blue", linewidth=0.8, linestyle=":", gid="single",
            label="where a single solve lies: trend and twice the scatter")
    ax.plot(span, fit.limit - single, color="tab:blue", linewidth=0.8, linestyle=":")
    kept = np.ones(h.size, dtype=bool)
    kept[fit.set_aside] = False
    ax.plot(h[kept], values[kept], linestyle="none", marker="o", color="black", label=solves, gid="solves")
    if not kept.all():
        ax.plot(h[~kept], values[~kept], linestyle="none", marker="x", color="tab:red", markersize=8,
                label="set aside as off the trend", gid="set-aside")
    if plain:
        ax.plot([s.cell_size for s in plain], [s.plain.cap_pf for s in plain], linestyle="none",
                marker="o", markerfacecolor="none", color="grey", label="plain runs (not fitted)",
                gid="plain")
    for s in fitted:
        ax.annotate(str(s.grid), (s.cell_size, s.cap_pf), textcoords="offset points", xytext=(5, 5), fontsize=8)
    ax.errorbar([0], [fit.limit], yerr=[fit.uncertainty], marker="D", color="tab:red", capsize=6,
                linestyle="none", label="extrapolated: the middle of the range, and its half width",
                gid="extrapolated")
    ax.set_xlim(left=-h.max() * 0.03)
    ax.set_xlabel(f"cell size ({unit})")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best", fontsize=9)
    ax.set_title(title, fontsize=11)


def draw_picture(path, study):
    from matplotlib.figure import Figure
    mode = study.mode
    fig = Figure(figsize=(10, 12 if mode else 7), dpi=100, layout="constrained")
    axes = fig.subplots(2, 1) if mode else [fig.add_subplot()]
    plain = [s for s in study.solves if s.plain]
    draw_panel(axes[0], study.fit, study.fitted, plain, study.unit, "C", "converged solves",
               f"the lumped figure: {study.final_line()}\n{study.single_solve_line()}")
    axes[0].set_ylabel("capacitance C (pF)")
    if mode:
        draw_panel(axes[1], mode.fit, mode.fitted, [], study.unit, "C_eff", "modes solves",
                   f"{mode.final_line()}\n{mode.single_solve_line()}")
        axes[1].set_ylabel("the first mode's C_eff (pF)")
    replace_file(path, lambda f: fig.savefig(f, format="png", dpi=100), "wb")
