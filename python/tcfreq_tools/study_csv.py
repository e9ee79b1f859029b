"""The study's table, convergence.csv: a row a grid size, then the extrapolated limit; the first mode's columns
(C_eff and F1 of the modes solves, and their limit) after the lumped figure's, empty where the study made no modes
solves."""

import csv

from .replace_file import replace_file

HEADER = ["grid_size", "wall_cells", "ceiling_cells", "sweeps", "C_pF", "C_uncertainty_pF", "F_Hz",
          "F_uncertainty_Hz", "seconds", "reused", "fitted", "single_solve_within_percent", "C_plain_run_pF",
          "C_eff_pF", "C_eff_uncertainty_pF", "F1_Hz", "F1_uncertainty_Hz", "mode_seconds",
          "mode_single_solve_within_percent"]


def write_csv(path, study):
    replace_file(path, lambda f: write_rows(csv.writer(f), study), newline="")


def write_rows(out, study):
    aside = {s.grid for s in study.set_aside()}
    mode = study.mode
    mode_aside = {s.grid for s in (mode.fitted[i] for i in mode.fit.set_aside)} if mode else set()
    out.writerow(HEADER[:1] + [f"cell_size_{study.unit}"] + HEADER[1:])
    for s in study.solves:
        fitted = ("same cells as " + str(s.same_as) if s.same_as else
                  "set aside" if s.grid in aside or s.grid in mode_aside else "yes")
        m = s.mode
        modes = ([f"{m.cap_pf:.5f}", "", f"{m.freq:.2f}", "", f"{m.seconds:.2f}",
                  f"{mode.within_percent(m):.3f}" if mode else ""] if m else [""] * 6)
        out.writerow([s.grid, f"{s.cell_size:.8g}", *s.cells, s.sweeps, f"{s.cap_pf:.5f}", "",
                      f"{s.freq:.2f}", "", f"{s.seconds:.2f}", "yes" if s.reused else "no", fitted,
                      f"{study.within_percent(s):.3f}", f"{s.plain.cap_pf:.5f}" if s.plain else "", *modes])
    limit = ([f"{mode.fit.limit:.4f}", f"{mode.fit.uncertainty:.4f}", f"{mode.freq:.1f}",
              f"{mode.freq_uncertainty:.1f}", "", ""] if mode else [""] * 6)
    out.writerow(["extrapolated", "0", "", "", "", f"{study.fit.limit:.4f}", f"{study.fit.uncertainty:.4f}",
                  f"{study.freq:.1f}", f"{study.freq_uncertainty:.1f}", "", "", "", "", "", *limit])
