"""The extrapolation to the fine-grid limit on made-up ladders whose limit is known: a smooth trend, and the
rounding of the answers to whole cells as noise about it (scatter, a sawtooth, dips)."""

import math

import numpy as np
import pytest

from tcfreq_tools.fit import FitError, extrapolate, t_975

LIMIT = 9.29
RESOLUTION = 1e-5 / math.sqrt(12)
DENSE = np.round(np.geomspace(450, 1400, 14))
THREE = np.array([250, 300, 350.0])

TRENDS = {
    "flat": lambda x: 0.0 * x,
    "first order": lambda x: 0.003 * x,
    "falling, first order": lambda x: -0.004 * x,
    "second order": lambda x: 0.005 * x * x,
    "order 1.5": lambda x: 0.003 * x ** 1.5,
}


def ladder(grids, trend, rng=None, scatter=0.0, dips=0.0, sawtooth=0.0):
    """Capacitances printed to 5 decimals. x is the cell size in units of grid size 1000's; the noise grows with
    it: a normal scatter, dips (-0.3 to -0.9 % at grid size 550) at a fraction of the grid sizes, and the sawtooth
    of rounding a few lengths to whole cells."""
    x = 1000 / grids
    noise = np.zeros_like(x)
    if scatter:
        noise += scatter * x * rng.normal(size=x.size)
    if dips:
        noise -= (rng.random(x.size) < dips) * rng.uniform(0.003, 0.009, x.size) * x * 550 / 1000
    for length, sign in zip((37.3, 81.9, 123.4), (1.0, -0.7, 0.5)):
        cells = length * grids / 1000
        noise += sawtooth * sign * (np.floor(cells + 0.5) - cells) * x
    return 1 / grids, np.round(LIMIT * (1 + trend(x) + noise), 5)


@pytest.mark.parametrize("trend", TRENDS.values(), ids=TRENDS.keys())
def test_clean_dense_ladders_give_the_limit_with_a_small_uncertainty(trend):
    fit = extrapolate(*ladder(DENSE, trend), RESOLUTION)
    assert abs(fit.limit - LIMIT) <= fit.uncertainty < 2e-4 * LIMIT
    assert not fit.short and fit.set_aside == []


# Noise like the worked example turned bare shows: about 0.15 % at grid size 1000, dips at a seventh of the grid
# sizes, and a lighter one.
NOISES = {"heavy": dict(scatter=0.0015, dips=0.15), "light": dict(scatter=0.0005, dips=0.15),
          "sawtooth": dict(scatter=0.0003, sawtooth=0.001)}


@pytest.mark.parametrize("noise", NOISES.values(), ids=NOISES.keys())
@pytest.mark.parametrize("trend", TRENDS.values(), ids=TRENDS.keys())
def test_noisy_dense_ladders_are_covered_nine_times_in_ten_at_least(trend, noise):
    rng = np.random.default_rng(22)
    trials = 120
    covered = 0
    for _ in range(trials):
        fit = extrapolate(*ladder(DENSE, trend, rng, **noise), RESOLUTION)
        covered += abs(fit.limit - LIMIT) <= fit.uncertainty
        # The floor: the noise is not independent from one grid size to the next, so the limit is never stated
        # surer than twice the scatter at the finest grid.
        assert fit.uncertainty >= 2 * fit.jitter
        # The interval says what the noise leaves open, not a multiple of the whole trend.
        assert fit.uncertainty < 0.01 * LIMIT
    assert covered >= 0.9 * trials


@pytest.mark.parametrize("case", [
    # A flat ladder of small scatter, noisy ones, a short one: the floor of twice the scatter holds.
    dict(grids=DENSE, trend=TRENDS["flat"], noise=dict(scatter=0.0002)),
    dict(grids=DENSE, trend=TRENDS["first order"], noise=dict(scatter=0.0015, dips=0.15)),
    dict(grids=DENSE[::2], trend=TRENDS["second order"], noise=dict(sawtooth=0.002)),
], ids=["small scatter", "dips", "sawtooth, seven points"])
def test_the_uncertainty_is_at_least_twice_the_scatter(case):
    rng = np.random.default_rng(5)
    for _ in range(20):
        fit = extrapolate(*ladder(case["grids"], case["trend"], rng, **case["noise"]), RESOLUTION)
        assert fit.uncertainty >= 2 * fit.jitter > 0


def test_dips_are_set_aside_and_the_rest_measure_the_scatter():
    h, c = ladder(DENSE, TRENDS["first order"], np.random.default_rng(3), scatter=0.0003)
    c[[3, 8]] *= 1 - np.array([0.006, 0.004])
    fit = extrapolate(h, c, RESOLUTION)
    assert {3, 8} <= set(fit.set_aside)
    assert fit.measured_jitter < 0.0006 * LIMIT
    assert abs(fit.limit - LIMIT) <= fit.uncertainty < 0.003 * LIMIT


def test_a_short_or_narrow_ladder_is_flagged_and_widened_to_the_assumed_scatter():
    # Three points that happen to line up show almost no scatter; the assumed one widens the interval.
    h, c = ladder(THREE, TRENDS["first order"])
    assumed = 0.004 * LIMIT
    fit = extrapolate(h, c, RESOLUTION, assumed)
    assert fit.short and fit.too_few == 9 and fit.narrow and fit.span == pytest.approx(350 / 250)
    assert fit.jitter == assumed and fit.measured_jitter < 1e-5
    assert fit.uncertainty > 5 * assumed
    assert extrapolate(h, c, RESOLUTION).uncertainty < 1e-3
    # A dense ladder measures its own scatter and ignores the assumption.
    dense = extrapolate(*ladder(DENSE, TRENDS["first order"]), RESOLUTION, assumed)
    assert not dense.short and dense.jitter == dense.measured_jitter
    # Dense but narrow: flagged all the same.
    narrow = extrapolate(*ladder(np.arange(1000, 1400, 25.0), TRENDS["flat"]), RESOLUTION, assumed)
    assert narrow.narrow and not narrow.too_few


def test_a_single_solve_is_within_the_trend_and_twice_the_scatter():
    h, c = ladder(DENSE, TRENDS["first order"], np.random.default_rng(8), scatter=0.001)
    fit = extrapolate(h, c, RESOLUTION)
    assert fit.within(h.min()) == pytest.approx(abs(fit.closest.curve(h.min()) - fit.limit) + 2 * fit.jitter)
    assert fit.within(h.max()) > fit.within(h.min())


@pytest.mark.parametrize("h, c, message", [
    ([0.1, 0.2], [1.0, 1.1], "at least 3"),
    ([0.1, 0.2, 0.2], [1.0, 1.1, 1.2], "same cell size"),
    ([0.1, 0.0, 0.3], [1.0, 1.1, 1.2], "above 0"),
    ([0.1, 0.2, 0.3], [1.0, math.nan, 1.2], "finite"),
    ([0.1, 0.2, 0.3], [1.0, 1.1], "same length"),
])
def test_ladders_that_cannot_be_fitted(h, c, message):
    with pytest.raises(FitError, match=message):
        extrapolate(h, c)


# Student's t at 97.5 %, as the tables print it: a degree of freedom more or less moves each by more than 0.001.
T_TABLE = {1: 12.706, 2: 4.303, 3: 3.182, 5: 2.571, 8: 2.306, 10: 2.228, 11: 2.201, 12: 2.179, 15: 2.131,
           20: 2.086, 25: 2.060, 30: 2.042, 31: 2.040, 40: 2.021, 60: 2.000, 120: 1.980}


def test_the_t_quantiles_of_the_fit():
    for dof, t in T_TABLE.items():
        assert t_975(dof) == pytest.approx(t, abs=6e-4), dof
    # A clean ladder of 14 grid sizes: 2 parameters and the choice of the order leave 11 degrees of freedom.
    assert extrapolate(*ladder(DENSE, TRENDS["first order"]), RESOLUTION).factor == pytest.approx(T_TABLE[11], abs=6e-4)
