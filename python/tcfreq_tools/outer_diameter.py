"""A toroid's outer diameter as an answer that may be varied: the cord plus the centre-to-centre diameter, which is
the one answered, and the design commands vary it by that name."""

from .answers import AnswerError, format_value

# An answer named by the toroid's outer diameter: the cord plus the centre-to-centre diameter, which is answered.
OUTER_DIAMETERS = {"terminal-outer-diameter": ("terminal-diameter", "terminal-cord"),
                   "terminal2-outer-diameter": ("terminal2-diameter", "terminal2-cord")}


def answered_for(key, value, answers):
    """(answer name, value) for a name that may be an outer diameter: the centre-to-centre diameter that gives
    that outer diameter with the cord as answered."""
    if key not in OUTER_DIAMETERS:
        return key, value
    diameter, cord_name = OUTER_DIAMETERS[key]
    cord = answers.value(cord_name)
    if value < cord:
        raise AnswerError(f"{key}={format_value(value)}: the outer diameter is the cord plus the centre-to-centre "
                          f"diameter, at least the cord {format_value(cord)} {answers.length_unit()}")
    return diameter, value - cord
