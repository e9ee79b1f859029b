"""The pictures' fixed sizes and a blank figure of one, shared by every module that draws a picture, so that the
pictures of different runs line up and the tests can rely on their sizes."""

from matplotlib.figure import Figure

DPI = 100
PIXELS = {"field": (1000, 800), "stress": (1000, 800), "efield": (1000, 800), "convergence": (1000, 700),
          "modes": (1000, 700), "transfer": (1000, 700)}


def new_figure(name):
    width, height = PIXELS[name]
    return Figure(figsize=(width / DPI, height / DPI), dpi=DPI, layout="constrained")
