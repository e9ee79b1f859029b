"""The extrapolation to the fine-grid limit on ladders whose limit is known."""

import math

import numpy as np
import pytest

from tcfreq_tools.fit import FitError, extrapolate

SIX = np.array([250, 350, 500, 700, 1000, 1400.0])
FIVE = np.array([500, 700, 1000, 1400, 2000.0])
LIMIT = 14.54
RESOLUTION = 1e-5 / math.sqrt(12)

TRENDS = {
    "first order": lambda x: 0.02 * x,
    "second order": lambda x: 0.05 * x * x,
    "mixed": lambda x: 0.01 * x + 0.03 * x * x,
    "order 1.5": lambda x: 0.03 * x ** 1.5,
    "falling, first order": lambda x: -0.015 * x,
}


def ladder(grids, trend, noise=0.0):
    """Capacitances printed to 5 decimals; x is the cell size in units of grid size 250's."""
    x = 250 / grids
    return 1 / grids, np.round(LIMIT * (1 + trend(x) + noise * x), 5)


def staircase(grids, amplitude, lengths=(37.3, 81.9, 123.4), signs=(1.0, -0.7, 0.5)):
    """The jitter of rounding a few lengths to whole cells: a sawtooth in each, in proportion to the cell size."""
    cells = grids / 250
    return amplitude * sum(s * (np.floor(length * cells + 0.5) - length * cells) for length, s in zip(lengths, signs))


@pytest.mark.parametrize("grids", [SIX, FIVE, SIX[:3]], ids=["six", "five", "three"])
@pytest.mark.parametrize("trend", TRENDS.values(), ids=TRENDS.keys())
def test_clean_ladders_give_the_limit_with_a_small_uncertainty(grids, trend):
    if len(grids) == 3 and trend is TRENDS["mixed"]:
        pytest.skip("three grid sizes cannot tell a mixed curve from a single power")
    h, c = ladder(grids, trend)
    fit = extrapolate(h, c, RESOLUTION)
    assert abs(fit.limit - LIMIT) <= fit.uncertainty
    assert fit.uncertainty < 2e-4 * LIMIT


def test_clean_ladders_settle_their_order():
    for order in (1.0, 1.5, 2.0, 2.5):
        h, c = ladder(SIX, lambda x: 0.03 * x ** order)
        low, high = extrapolate(h, c, RESOLUTION).orders
        assert low <= order <= high and high - low <= 0.2, order


@pytest.mark.parametrize("grids", [SIX, FIVE], ids=["six", "five"])
@pytest.mark.parametrize("trend", TRENDS.values(), ids=TRENDS.keys())
@pytest.mark.parametrize("amplitude", [0.0005, 0.002])
def test_staircase_jitter_is_covered(grids, trend, amplitude):
    h, c = ladder(grids, trend, staircase(grids, amplitude))
    fit = extrapolate(h, c, RESOLUTION)
    assert abs(fit.limit - LIMIT) <= fit.uncertainty
    # The uncertainty says what the jitter leaves open, not a multiple of the whole trend.
    assert fit.uncertainty < 0.01 * LIMIT


def test_random_jitter_is_covered_nine_times_in_ten_at_least():
    rng = np.random.default_rng(13)
    for name, trend in TRENDS.items():
        covered = 0
        trials = 150
        for _ in range(trials):
            h, c = ladder(SIX, trend, rng.normal(size=SIX.size) * 0.003)
            fit = extrapolate(h, c, RESOLUTION)
            covered += abs(fit.limit - LIMIT) <= fit.uncertainty
        assert covered >= 0.9 * trials, name


def test_more_jitter_widens_the_uncertainty():
    widths = [extrapolate(*ladder(SIX, TRENDS["first order"], staircase(SIX, a)), RESOLUTION).uncertainty
              for a in (0.0, 0.0002, 0.001, 0.004)]
    assert widths == sorted(widths) and widths[-1] > 20 * widths[0]


# The exact solutions of the program's equations for the worked example, and what a finite-element solve of the
# continuous geometry gives: the figures wander around the limit by a few tenths of a percent.
ISSUE_GRIDS = [500, 700, 1000, 1400, 2000]
ISSUE_LADDERS = {
    "outlines closed": ([14.5682, 14.5355, 14.5258, 14.5515, 14.5146], 14.542),
    "bare": ([6.0021, 5.9911, 5.9888, 5.9725, 5.9799], 5.976),
}


@pytest.mark.parametrize("name", ISSUE_LADDERS)
def test_the_exact_solutions_of_the_worked_example_cover_the_finite_element_figure(name):
    caps, finite_element = ISSUE_LADDERS[name]
    fit = extrapolate([1 / n for n in ISSUE_GRIDS], caps, 0.00005)
    assert abs(fit.limit - finite_element) <= fit.uncertainty
    # The jitter is seen and stated, but it does not swamp the figure.
    assert 0.001 * finite_element < fit.uncertainty < 0.006 * finite_element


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
