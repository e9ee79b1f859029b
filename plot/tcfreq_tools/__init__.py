"""Tools around tcfreq's result files: readers, the convergence study and its fit."""
