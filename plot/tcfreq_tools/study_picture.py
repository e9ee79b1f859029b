"""The study's picture, convergence.png: the solves against the cell size, the fits and the limit."""

import numpy as np


def draw_picture(path, study):
    from matplotlib.figure import Figure
    fig = Figure(figsize=(10, 7), dpi=100, layout="constrained")
    ax = fig.add_subplot()
    fit = study.fit
    h = np.array([s.cell_size for s in study.fitted])
    c = np.array([s.cap_pf for s in study.fitted])
    span = np.linspace(0, h.max() * 1.05, 300)
    low, high = fit.band(span)
    ax.fill_between(span, low, high, color="tab:blue", alpha=0.18, linewidth=0,
                    label="range of the kept fits (95 %)", gid="band")
    ax.plot(span, fit.closest.curve(span), color="tab:blue", linewidth=1.2,
            label=f"closest fit, C = C0 + a h^{fit.closest.order:g}", gid="fit")
    single = fit.within(span)
    ax.plot(span, fit.limit + single, color="tab:blue", linewidth=0.8, linestyle=":", gid="single",
            label="where a single solve lies: trend and twice the scatter")
    ax.plot(span, fit.limit - single, color="tab:blue", linewidth=0.8, linestyle=":")
    kept = np.ones(h.size, dtype=bool)
    kept[fit.set_aside] = False
    ax.plot(h[kept], c[kept], linestyle="none", marker="o", color="black", label="converged solves", gid="solves")
    if not kept.all():
        ax.plot(h[~kept], c[~kept], linestyle="none", marker="x", color="tab:red", markersize=8,
                label="set aside as off the trend", gid="set-aside")
    plain = [s for s in study.solves if s.plain]
    if plain:
        ax.plot([s.cell_size for s in plain], [s.plain.cap_pf for s in plain], linestyle="none",
                marker="o", markerfacecolor="none", color="grey", label="plain runs (not fitted)",
                gid="plain")
    for s in study.fitted:
        ax.annotate(str(s.grid), (s.cell_size, s.cap_pf), textcoords="offset points", xytext=(5, 5), fontsize=8)
    ax.errorbar([0], [fit.limit], yerr=[fit.uncertainty], marker="D", color="tab:red", capsize=6,
                linestyle="none", label="extrapolated: the middle of the range, and its half width",
                gid="extrapolated")
    ax.set_xlim(left=-h.max() * 0.03)
    ax.set_xlabel(f"cell size ({study.unit})")
    ax.set_ylabel("capacitance (pF)")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best", fontsize=9)
    ax.set_title(f"{study.final_line()}\n{study.single_solve_line()}", fontsize=11)
    fig.savefig(path, dpi=100)

