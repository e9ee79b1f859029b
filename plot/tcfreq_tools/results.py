"""The readers of tcfreq's result files (kept in tcfreq_plot until they move here)."""

from tcfreq_plot import PassLine, PlotError, RunHeader, pass_lines, read_cell_kinds, read_run_file, read_table

__all__ = ["PassLine", "PlotError", "RunHeader", "pass_lines", "read_cell_kinds", "read_run_file", "read_table"]
