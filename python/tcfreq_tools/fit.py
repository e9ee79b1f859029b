"""The fine-grid limit of the capacitance from a ladder of grid sizes, with an honest uncertainty.

Two things move the capacitance C of a converged solve with the cell size h. The discretisation error shrinks like
a power of h (h squared where the field is smooth, more slowly near edges and staircase conductors): the trend. And
every grid size rounds the answers to whole cells its own way, by up to half a cell, so the figure jumps about the
trend by an amount in proportion to h, now up, now down, with deep dips where a length crosses half a cell. That
second part is noise to be measured, not a curve to be followed. So the trend C0 + a h^p is fitted by weighted
least squares through a dense ladder (weights for a scatter in proportion to h), points far off it by a robust
measure of the scatter (the dips) are set aside and named, and the scatter is estimated from the residuals of the
rest.

The orders p that the data allow (an F-test at 95 % against the best of 0.5 to 3), narrowed to the orders 1 to 2.5
that the numerics lead one to expect where the data allow any of those, each give a 95 % interval of C0 (Student's
t times its standard error at the largest scatter of those fits); the stated limit and uncertainty are the middle
and the half width of the range the intervals cover. The rounding noise is not independent from one grid size to
the next (a length that rounds up at one size rounds up at its neighbours too), so averaging more grid sizes does
not beat it down without end: the uncertainty is never less than twice the scatter at the finest grid.

A ladder too short or too narrow cannot show its scatter, and a few points may line up by chance. There the scatter
is taken as at least the one the caller expects of the rounding (assumed_scatter), and the result says what the
ladder lacks.
"""

import math
from dataclasses import dataclass, field

import numpy as np
from scipy.stats import t as student_t

LOWEST_ORDER = 0.5
HIGHEST_ORDER = 3.0

# The orders tried, on a fine scale over the bounded range, and the range that the numerics lead one to expect:
# 1 to 2, with room above 2 so that a second-order trend seen through the noise is not cut at its own order.
ORDERS = np.round(np.arange(LOWEST_ORDER, HIGHEST_ORDER + 1e-9, 0.05), 2)
EXPECTED = (1.0, 2.5)

# What it takes to measure the scatter: this many grid sizes over this factor in cell size.
FULL_LADDER = 12
FULL_SPAN = 3.0

# With fewer than five grid sizes an order is kept while the residual scatter of its fit is within this factor of
# the closest fit's: about the ratio that an F-test at 95 % cannot tell apart with so few degrees of freedom.
KEEP_SCATTER_RATIO = 2.5
FEWEST_POINTS = 3
FEWEST_FOR_F_TEST = 5

# A point is set aside as a dip when its residual is more than this many robust standard deviations (the median
# absolute residual times 1.4826) off the trend; only on ladders long enough for a median to mean something, and
# never more than a quarter of the points.
OUTLIER_DEVIATIONS = 4.0
FEWEST_FOR_OUTLIERS = 8
MAD_TO_SIGMA = 1.4826
BIWEIGHT_WIDTH = 4.685
BIWEIGHT_ROUNDS = 10

# The coverage factor of an assumed (not estimated) scatter.
Z_95 = 2.0


class FitError(Exception):
    """The ladder cannot be fitted; the message says why."""


def t_975(dof):
    """Student's t at 97.5 % for dof degrees of freedom: the factor of a two-sided 95 % interval."""
    return float(student_t.ppf(0.975, dof))


@dataclass
class Fit:
    """One fit C0 + a x^p of C against x = h / h_min, the cell size in units of the finest cell."""
    order: float
    params: np.ndarray  # C0, a
    h_min: float
    rss: float  # weighted residual sum of squares, pF^2 at the finest cell
    dof: int
    cov_unit: np.ndarray  # (A^T W A)^-1 of the weighted design matrix: the covariance for a unit scatter
    resolution: float  # the scatter the figures carry anyway

    @property
    def name(self):
        return f"p={self.order:g}"

    @property
    def limit(self):
        return float(self.params[0])

    @property
    def scatter(self):
        """Residual scatter at the finest cell (pF), for a scatter growing in proportion to h; never below the
        resolution of the figures."""
        return max(math.sqrt(self.rss / self.dof), self.resolution)

    def _x(self, h):
        return np.asarray(h, dtype=float) / self.h_min

    def curve(self, h):
        return self.params[0] + self.params[1] * self._x(h) ** self.order

    def curve_error(self, h, scatter):
        """Standard error of the fitted curve at h for the given scatter (pF at the finest cell)."""
        x = np.atleast_1d(self._x(h))
        g = np.column_stack([np.ones_like(x), x ** self.order])
        return scatter * np.sqrt(np.maximum(np.einsum("ij,jk,ik->i", g, self.cov_unit, g), 0.0))

    def limit_error(self, scatter):
        return scatter * math.sqrt(max(self.cov_unit[0, 0], 0.0))


@dataclass
class Extrapolation:
    limit: float  # pF
    uncertainty: float  # pF, half the width of the 95 % interval
    orders: tuple  # lowest and highest order p of the kept fits
    jitter: float  # the scatter about the trend at the finest cell, pF, as measured (or assumed, see below)
    measured_jitter: float  # the scatter the residuals show, pF at the finest cell
    fits: list  # every fit tried, on the points kept
    kept: list  # the fits whose 95 % intervals make the stated range
    closest: Fit  # the kept fit of the smallest scatter
    factor: float  # the coverage factor of the kept fits' intervals
    h_min: float
    set_aside: list = field(default_factory=list)  # indices of the points left out as dips
    too_few: int = 0  # how many grid sizes the ladder lacks to measure its scatter (0: enough)
    span: float = 0.0  # largest over smallest cell size

    @property
    def narrow(self):
        return self.span < FULL_SPAN

    @property
    def short(self):
        return self.too_few > 0 or self.narrow

    def band(self, h):
        """Lower and upper edge, at the cell sizes h, of the kept fits' 95 % bands."""
        lows, highs = [], []
        for fit in self.kept:
            centre, half = fit.curve(h), self.factor * fit.curve_error(h, self.jitter)
            lows.append(centre - half)
            highs.append(centre + half)
        return np.min(lows, axis=0), np.max(highs, axis=0)

    def within(self, h):
        """How far a single solve at cell size h may lie from the limit (pF): the trend's distance from the limit
        there, and twice the scatter at that cell size."""
        h = np.asarray(h, dtype=float)
        return np.abs(self.closest.curve(h) - self.limit) + Z_95 * self.jitter * h / self.h_min


def linear_fit(x, c, w_root, h_min, order, resolution):
    design = np.column_stack([np.ones_like(x), x ** order])
    a = design * w_root[:, None]
    b = c * w_root
    params, *_ = np.linalg.lstsq(a, b, rcond=None)
    r = b - a @ params
    return Fit(float(order), params, h_min, float(r @ r), len(x) - 2, np.linalg.pinv(a.T @ a), resolution)


def check_ladder(h, c):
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


def dips(x, c, w_root, h_min, resolution):
    """Indices of the points far off the trend. The trend is found robustly first (least squares reweighted by
    Tukey's biweight, so that the dips do not pull it towards them), the spread is the median residual."""
    if x.size < FEWEST_FOR_OUTLIERS:
        return []
    robust = np.ones(x.size)
    for _ in range(BIWEIGHT_ROUNDS):
        trial = [linear_fit(x, c, w_root * np.sqrt(robust), h_min, p, resolution) for p in (1.0, 2.0)]
        trend = min(trial, key=lambda f: f.rss)
        residual = (c - trend.curve(x * h_min)) * w_root
        spread = max(MAD_TO_SIGMA * float(np.median(np.abs(residual))), resolution)
        u = residual / (BIWEIGHT_WIDTH * spread)
        robust = np.where(np.abs(u) < 1, (1 - u * u) ** 2, 0.0)
    far = np.flatnonzero(np.abs(residual) > OUTLIER_DEVIATIONS * spread)
    # The farthest first, up to a quarter of the points.
    far = sorted(far, key=lambda i: -abs(residual[i]))[:x.size // 4]
    return sorted(int(i) for i in far)


def extrapolate(cell_sizes, capacitances, resolution=0.0, assumed_scatter=0.0):
    """The limit of the capacitances (pF) for a cell size of 0, its uncertainty and the order of convergence.

    resolution is the scatter that the printed figures carry anyway (pF); the fits' scatter is never below it.
    assumed_scatter (pF at the finest cell) is the least scatter of the rounding that a ladder too short or too
    narrow to measure it is taken to have.
    """
    h = np.asarray(cell_sizes, dtype=float)
    c = np.asarray(capacitances, dtype=float)
    check_ladder(h, c)
    h_min = float(h.min())
    x_all = h / h_min
    # The scatter of the rounded arrangement grows in proportion to the cell size: weights 1/x^2.
    w_all = 1.0 / x_all
    aside = dips(x_all, c, w_all, h_min, resolution)
    keep = np.ones(h.size, dtype=bool)
    keep[aside] = False
    x, cc, w_root = x_all[keep], c[keep], w_all[keep]
    fits = [linear_fit(x, cc, w_root, h_min, p, resolution) for p in ORDERS]

    def rss(fit):
        return max(fit.rss, resolution ** 2 * fit.dof)

    # The orders the data allow: with five points or more, those whose fit is not worse than the best order's by
    # more than chance would make it (the profile of the residuals, F-test at 95 %); of these, the orders 1 to 2
    # if the data allow any of them, else the data's own.
    if x.size >= FEWEST_FOR_F_TEST:
        best = min(fits, key=rss)
        dof = x.size - 3
        threshold = rss(best) * (1 + t_975(dof) ** 2 / dof)
        allowed = [f for f in fits if rss(f) <= threshold]
    else:
        closest = min((f for f in fits if EXPECTED[0] <= f.order <= EXPECTED[1]), key=lambda f: f.scatter)
        allowed = [f for f in fits if f.scatter <= KEEP_SCATTER_RATIO * closest.scatter]
    kept = [f for f in allowed if EXPECTED[0] <= f.order <= EXPECTED[1]] or allowed
    closest = min(kept, key=lambda f: f.scatter)

    # One scatter for all kept fits, the largest they show: a fit that follows the noise by chance must not make
    # the limit look surer than the others allow. A ladder that cannot measure it takes the assumed one where
    # that is larger, with the coverage factor of a known scatter.
    span = float(x_all.max())
    too_few = max(FULL_LADDER - int(x.size), 0)
    measured = max(f.scatter for f in kept)
    # Setting the dips aside and choosing the orders are decisions taken on the same data: each costs a degree
    # of freedom.
    dof = max(x.size - 3 - len(aside), 1)
    jitter, factor = measured, t_975(dof)
    if (too_few or span < FULL_SPAN) and Z_95 * assumed_scatter > factor * measured:
        jitter, factor = assumed_scatter, Z_95
    lows = [f.limit - factor * f.limit_error(jitter) for f in kept]
    highs = [f.limit + factor * f.limit_error(jitter) for f in kept]
    low, high = min(lows), max(highs)
    uncertainty = max((high - low) / 2, 2 * jitter)
    orders = (min(f.order for f in kept), max(f.order for f in kept))
    return Extrapolation((low + high) / 2, uncertainty, orders, jitter, measured, fits, kept, closest, factor,
                         h_min, aside, too_few, span)
