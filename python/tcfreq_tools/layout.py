"""Where the cells of the dumps lie: positions in the user's unit, the stress table in the whole grid, and masks of
cells the program names (the winding's and the primary's, from its layout: results.ProgramLayout).

The dumps show the room's cross-section with the ceiling in the first row and the coil's axis in the middle
column, the half-plane mirrored about it; soutput.xls leaves out the axis, the wall, the floor and the ceiling.
"""

from dataclasses import dataclass

import numpy as np

from .results import ResultError


@dataclass
class Geometry:
    """Where the cells of the mirrored dumps lie, in the user's unit."""
    header: object
    wall_cells: int
    ceil_cells: int

    @property
    def dx(self):
        # The program's cell where it was asked; else the room's distance over its cells, which the rounding of
        # the room to whole cells moves by less than half a cell over the room.
        program = self.header.program
        return program.cell_size if program else self.header.wall / self.wall_cells

    @property
    def dy(self):
        program = self.header.program
        return program.cell_size if program else self.header.ceiling / self.ceil_cells

    def extent(self):
        # Cell centres sit on the grid points, so the outermost cells reach half a cell beyond the room.
        wall, ceiling = self.wall_cells * self.dx, self.ceil_cells * self.dy
        return [-wall - self.dx / 2, wall + self.dx / 2, -self.dy / 2, ceiling + self.dy / 2]

    def x_of_full_column(self, col):
        return (col - self.wall_cells) * self.dx

    def y_of_full_row(self, row):
        return (self.ceil_cells - row) * self.dy


def full_grid_geometry(header, shape, path):
    rows, cols = shape
    if cols % 2 == 0 or cols < 3 or rows < 2:
        raise ResultError(f"{path}: {rows} rows of {cols} values; a dump of the whole grid has at least 2 rows "
                          "and an odd number of at least 3 values per row (the axis column once, the others "
                          "mirrored)")
    return Geometry(header, (cols - 1) // 2, rows - 1)


def stress_geometry(header, stress, kinds, stress_path, kinds_path):
    rows, cols = stress.shape
    if kinds is not None and (rows, cols) != (kinds.shape[0] - 2, kinds.shape[1] - 3):
        raise ResultError(f"{stress_path} has {rows} rows of {cols} values, but {kinds_path} of "
                          f"{kinds.shape[0]} rows of {kinds.shape[1]} calls for {kinds.shape[0] - 2} rows of "
                          f"{kinds.shape[1] - 3}; the file is cut short or from another run")
    if cols % 2:
        raise ResultError(f"{stress_path}: {cols} values per row; the inner cells stand mirrored, "
                          "so a row holds an even number of values")
    return Geometry(header, cols // 2 + 1, rows + 1)


def stress_in_full_grid(stress, geo):
    """The inner cells of soutput.xls laid into the whole mirrored grid; the axis column, the walls, the floor and
    the ceiling, which have no stress value, hold NaN."""
    w, c = geo.wall_cells, geo.ceil_cells
    full = np.full((c + 1, 2 * w + 1), np.nan)
    full[1:c, 1:w] = stress[:, :w - 1]
    full[1:c, w + 1:2 * w] = stress[:, w - 1:]
    return full


def stress_cell_position(geo, row, col):
    half = geo.wall_cells - 1
    radius = (half - col) if col < half else (col - half + 1)
    x = -radius * geo.dx if col < half else radius * geo.dx
    return x, (geo.ceil_cells - 1 - row) * geo.dy


@dataclass
class StressPeak:
    value: float
    radius: float
    height: float
    # Positions to mark: the cell and its mirror image when the mirror holds the same value.
    xs: list
    ys: list


def stress_peak(stress, geo, path="soutput.xls"):
    if not np.isfinite(stress).any():
        raise ResultError(f"{path} holds no finite stress value")
    masked = np.where(np.isfinite(stress), stress, -np.inf)
    # The first cell in file order, as the program itself scans for its largest stress.
    row, col = np.unravel_index(np.argmax(masked), stress.shape)
    value = stress[row, col]
    x, y = stress_cell_position(geo, row, col)
    xs, ys = [x], [y]
    mirror = stress.shape[1] - 1 - col
    if mirror != col and stress[row, mirror] == value:
        mx, my = stress_cell_position(geo, row, mirror)
        xs.append(mx)
        ys.append(my)
    return StressPeak(float(value), abs(x), y, xs, ys)


def full_grid_mask(cells, geo):
    """A mask of the whole mirrored grid (rows from the ceiling) holding the given half-plane cells on both
    sides of the axis."""
    mask = np.zeros((geo.ceil_cells + 1, 2 * geo.wall_cells + 1), dtype=bool)
    for col, row in cells:
        mask[geo.ceil_cells - row, geo.wall_cells + col] = True
        mask[geo.ceil_cells - row, geo.wall_cells - col] = True
    return mask
