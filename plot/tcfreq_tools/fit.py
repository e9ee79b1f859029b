"""The fine-grid limit of the capacitance from a ladder of grid sizes, with an honest uncertainty.

The capacitance C of a converged solve depends on the cell size h in two ways. The discretisation error shrinks
like a power of h: h squared where the field is smooth, more slowly near edges and where conductors are painted
as staircases. And the answers are rounded to whole cells at every grid size, so the painted arrangement jitters
by up to half a cell from one grid size to the next: the figures wander around the smooth curve by an amount that
shrinks in proportion to h. So each point is weighted for a jitter in proportion to h, and the ladder is fitted
with C = C0 + a h^p for every order p from 0.5 to 3 in steps of 0.05. The orders kept are those the data allow
(with five grid sizes or more: a fit not worse than the best order's by more than chance, an F-test at 95 %;
with three or four: a residual scatter within 2.5 times the closest fit's), narrowed to the orders 1 to 2 that
the numerics lead one to expect where the data allow any of those. A curve that no single power describes is
fitted as C0 + a h + b h^2: kept like the powers where it is better by more than chance, a rival whose limit the
range must reach where it is about as good. Each kept fit gives a 95 % interval of C0 (Student's t times its
standard error at the largest scatter of the kept fits); the stated limit and uncertainty are the middle and the
half width of the range those intervals cover, and the uncertainty is never less than twice the scatter at the
finest grid.
"""

import math
from dataclasses import dataclass

import numpy as np

LOWEST_ORDER = 0.5
HIGHEST_ORDER = 3.0

# The orders tried, on a fine scale over the bounded range, and the range that the numerics lead one to expect.
ORDERS = np.round(np.arange(LOWEST_ORDER, HIGHEST_ORDER + 1e-9, 0.05), 2)
EXPECTED = (1.0, 2.0)

# With fewer than five grid sizes an order is kept while the residual scatter of its fit is within this factor of
# the closest fit's: about the ratio that an F-test at 95 % cannot tell apart with so few degrees of freedom.
KEEP_SCATTER_RATIO = 2.5

# The few free parameters a ladder of n grid sizes can bear: a three-parameter fit needs at least two points more.
FEWEST_POINTS = 3
FEWEST_FOR_THREE = 5

# Student's t at 97.5 % for 1..10 degrees of freedom; beyond, the normal 1.96 with a small margin.
T_975 = (12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228)


class FitError(Exception):
    """The ladder cannot be fitted; the message says why."""


def t_975(dof):
    return T_975[dof - 1] if dof <= len(T_975) else 1.96 + 2.4 / dof


@dataclass
class Fit:
    """One fit of C against the cell size; x = h / h_min, the cell size in units of the finest cell."""
    name: str
    params: np.ndarray  # C0 first
    order: float  # p of C0 + a h^p; nan for C0 + a h + b h^2
    h_min: float
    rss: float  # weighted residual sum of squares, pF^2 at the finest cell
    dof: int
    cov_unit: np.ndarray  # (A^T W A)^-1 of the weighted design matrix: the covariance for a unit scatter
    resolution: float  # the scatter the figures carry anyway

    @property
    def limit(self):
        return float(self.params[0])

    @property
    def scatter(self):
        """Residual scatter at the finest cell (pF), for a jitter growing in proportion to h; never below the
        resolution of the figures."""
        return max(math.sqrt(self.rss / self.dof), self.resolution)

    def _x(self, h):
        return np.asarray(h, dtype=float) / self.h_min

    def curve(self, h):
        x = self._x(h)
        if math.isnan(self.order):
            return self.params[0] + self.params[1] * x + self.params[2] * x * x
        return self.params[0] + self.params[1] * x ** self.order

    def gradient(self, h):
        """Derivatives of the curve by the parameters, one row per cell size."""
        x = np.atleast_1d(self._x(h))
        if math.isnan(self.order):
            return np.column_stack([np.ones_like(x), x, x * x])
        return np.column_stack([np.ones_like(x), x ** self.order])

    def curve_error(self, h, scatter):
        """Standard error of the fitted curve at h for the given scatter (pF at the finest cell)."""
        g = self.gradient(h)
        return scatter * np.sqrt(np.maximum(np.einsum("ij,jk,ik->i", g, self.cov_unit, g), 0.0))

    def limit_error(self, scatter):
        return scatter * math.sqrt(max(self.cov_unit[0, 0], 0.0))


@dataclass
class Extrapolation:
    limit: float  # pF
    uncertainty: float  # pF, half the width of the interval that the data cannot settle
    orders: tuple  # lowest and highest order p of the kept power fits (nan, nan if none is kept)
    jitter: float  # scatter of the data at the finest cell, pF, as the kept fits see it
    fits: list  # every fit tried
    kept: list  # the fits whose 95 % intervals make the stated range
    rivals: list  # fits that describe the data about as well, whose limits the range reaches
    closest: Fit  # the kept fit of the smallest scatter
    interval_factor: dict  # name of a kept fit -> its coverage factor (Student's t)

    def band(self, h):
        """Lower and upper edge, at the cell sizes h, of the range the stated limit is made of: the kept fits'
        95 % bands and the rivals within a standard error."""
        lows, highs = [], []
        for fit in self.kept + self.rivals:
            centre = fit.curve(h)
            if fit in self.kept:
                half = self.interval_factor[fit.name] * fit.curve_error(h, self.jitter)
            else:
                half = fit.curve_error(h, fit.scatter)
            lows.append(centre - half)
            highs.append(centre + half)
        return np.min(lows, axis=0), np.max(highs, axis=0)


def weighted_lstsq(design, c, weight_root):
    a = design * weight_root[:, None]
    b = c * weight_root
    params, *_ = np.linalg.lstsq(a, b, rcond=None)
    r = b - a @ params
    return params, float(r @ r), a


def linear_fit(name, x, c, w_root, h_min, columns, order, resolution):
    design = np.column_stack(columns)
    params, rss, a = weighted_lstsq(design, c, w_root)
    return Fit(name, params, order, h_min, rss, len(x) - design.shape[1], np.linalg.pinv(a.T @ a), resolution)


def extrapolate(cell_sizes, capacitances, resolution=0.0):
    """The limit of the capacitances (pF) for a cell size of 0, its uncertainty and the order of convergence.

    resolution is the scatter that the printed figures carry anyway (pF); the fits' scatter is never below it.
    """
    h = np.asarray(cell_sizes, dtype=float)
    c = np.asarray(capacitances, dtype=float)
    if h.shape != c.shape or h.ndim != 1:
        raise FitError("cell sizes and capacitances must be two lists of the same length")
    if h.size < FEWEST_POINTS:
        raise FitError(f"{h.size} grid sizes are too few: the fit needs at least {FEWEST_POINTS} to see the "
                       "scatter of the data")
    if not (np.all(np.isfinite(h)) and np.all(h > 0)):
        raise FitError("every cell size must be a finite number above 0")
    if not np.all(np.isfinite(c)):
        raise FitError("every capacitance must be a finite number")
    if np.unique(h).size != h.size:
        raise FitError("two grid sizes have the same cell size")

    h_min = float(h.min())
    x = h / h_min
    # The jitter of the rounded arrangement grows in proportion to the cell size: weights 1/x^2.
    w_root = 1.0 / x
    one = np.ones_like(x)
    fits = [linear_fit(f"p={p:g}", x, c, w_root, h_min, [one, x ** p], float(p), resolution)
            for p in ORDERS]

    def rss(fit):
        return max(fit.rss, resolution ** 2 * fit.dof)

    # The orders that the data allow: with five grid sizes or more, those whose fit is not worse than the best
    # order's by more than chance would make it (the profile of the residuals, F-test at 95 %). Of these, the
    # orders 1 to 2 that the discretisation and the staircase painting lead one to expect, if the data allow any
    # of them; else the data's own.
    best = min(fits, key=rss)
    if h.size >= FEWEST_FOR_THREE:
        dof = h.size - 3
        threshold = rss(best) * (1 + t_975(dof) ** 2 / dof)
        allowed = [f for f in fits if rss(f) <= threshold]
    else:
        closest = min((f for f in fits if EXPECTED[0] <= f.order <= EXPECTED[1]), key=lambda f: f.scatter)
        allowed = [f for f in fits if f.scatter <= KEEP_SCATTER_RATIO * closest.scatter]
    expected = [f for f in allowed if EXPECTED[0] <= f.order <= EXPECTED[1]]
    kept = expected or allowed
    # A curved ladder that no single power describes: C0 + a h + b h^2. Where the data ask for it (better than
    # the closest power by more than chance) it is kept like the powers; where it describes the data about as
    # well, its limit is one the data allow, and the stated range reaches it within one standard error (at its
    # own scatter). Its 95 % interval is not used then: three parameters on a jittery ladder of five or six grid
    # sizes follow the jitter, and their interval would swamp what the data do settle.
    rivals = []
    if h.size >= FEWEST_FOR_THREE:
        mixed = linear_fit("h and h^2", x, c, w_root, h_min, [one, x, x * x], math.nan, resolution)
        fits.append(mixed)
        closest = min(kept, key=rss)
        if (rss(closest) - rss(mixed)) / (rss(mixed) / mixed.dof) > t_975(mixed.dof) ** 2:
            kept = [f for f in kept if f.scatter <= KEEP_SCATTER_RATIO * mixed.scatter] + [mixed]
        elif mixed.scatter <= KEEP_SCATTER_RATIO * closest.scatter:
            rivals.append(mixed)
    closest = min(kept, key=lambda f: f.scatter)

    # One jitter level for all kept fits, the largest they show: a fit that follows the jitter by chance must
    # not make the limit look surer than the others allow.
    jitter = max(f.scatter for f in kept)
    factor = {f.name: t_975(f.dof) for f in kept}
    lows = ([f.limit - factor[f.name] * f.limit_error(jitter) for f in kept]
            + [f.limit - f.limit_error(f.scatter) for f in rivals])
    highs = ([f.limit + factor[f.name] * f.limit_error(jitter) for f in kept]
             + [f.limit + f.limit_error(f.scatter) for f in rivals])
    low, high = min(lows), max(highs)
    limit = (low + high) / 2
    uncertainty = max((high - low) / 2, 2 * jitter)
    powers = [f.order for f in kept if not math.isnan(f.order)]
    orders = (min(powers), max(powers)) if powers else (math.nan, math.nan)
    return Extrapolation(limit, uncertainty, orders, jitter, fits, kept, rivals, closest, factor)
