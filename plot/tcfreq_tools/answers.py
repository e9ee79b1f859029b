"""The answers of an input.txt by name or question number: read one, change one, keep every other byte.

An input.txt holds one answer per line in the order of the questions, then the answer to the confirmation; a line
whose first character is '*' is a comment and may stand anywhere. Only the number at the start of a line counts
(leading blanks skipped; `12.5 inches` is 12.5). A bare coil (question 3 answered 1) is not asked questions 16 to
21, so its file has no lines for them: its top voltage is the sixteenth answer line. The file is taken as the
answers of one dialogue cycle, each answer accepted as it stands: answers that the dialogue would refuse are refused
here instead (check_answers), before a solve.
"""

import math
import re
from dataclasses import dataclass

from .results import ResultError
from .summary import ANSWER_NAMES, TERMINAL_NAMES

# The number a line starts with, as the dialogue's scan takes it: blanks, a sign, digits with a decimal point,
# an exponent.
NUMBER = re.compile(rb"[ \t]*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)")

TERMINATED, BARE = 2, 1
FIRST_TERMINAL, LAST_TERMINAL = 16, 21
VOLTAGE = 22


class AnswerError(ResultError):
    """An answer that cannot be found, read or changed; the message names the file, the line or the name."""


def question_number(key):
    """The question a name ("terminal-height") or a number ("16", 16) stands for, 1 to 22."""
    text = str(key).strip()
    if text.isdigit() and 1 <= int(text) <= len(ANSWER_NAMES):
        return int(text)
    if text in ANSWER_NAMES:
        return ANSWER_NAMES.index(text) + 1
    raise AnswerError(f"'{key}' names no answer: give a question number 1 to {len(ANSWER_NAMES)} or one of "
                      + ", ".join(ANSWER_NAMES))


def answer_name(key):
    return ANSWER_NAMES[question_number(key) - 1]


def format_value(value):
    """An answer as it is written into input.txt: whole numbers without a point, others with 9 significant digits,
    which is more than a 32-bit float, the program's answer, holds."""
    if not math.isfinite(value):
        raise AnswerError(f"{value} is not a finite number")
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    return f"{value:.9g}"


def with_number(line, value):
    """A line of input.txt with the number it starts with replaced by value (a line without one gets the number
    alone); its leading blanks, the text after the number and its line end stay."""
    body = line.rstrip(b"\r\n")
    ending = line[len(body):] or b"\n"
    m = NUMBER.match(body)
    text = format_value(value).encode()
    return (body[:m.start(1)] + text + body[m.end(1):] if m else text) + ending


@dataclass(frozen=True)
class AnswerFile:
    """The bytes of an input.txt; changed copies keep every byte but those of the answer changed."""
    data: bytes
    source: str = "input.txt"

    def lines(self):
        return self.data.splitlines(keepends=True)

    def answer_lines(self):
        """Indices (into lines()) of the lines that are not comments."""
        return [i for i, line in enumerate(self.lines()) if not line.startswith(b"*")]

    def _number_at(self, index):
        return NUMBER.match(self.lines()[index])

    def is_bare(self):
        at = self.answer_lines()
        if len(at) < 3:
            raise AnswerError(f"{self.source}: the answers end before question 3 (coil: 1 bare, 2 terminated)")
        m = self._number_at(at[2])
        value = float(m.group(1)) if m else None
        if value not in (BARE, TERMINATED):
            raise AnswerError(f"{self.source} line {at[2] + 1}: question 3 (coil) is answered "
                              f"'{self.lines()[at[2]].strip().decode(errors='replace')}'; it must be 1 (bare) "
                              "or 2 (terminated)")
        return value == BARE

    def questions(self):
        """Question number -> index of its line, for every question this file answers; 0 for the confirmation."""
        at = self.answer_lines()
        asked = list(range(1, 16)) + ([] if self.is_bare() else list(range(FIRST_TERMINAL, LAST_TERMINAL + 1)))
        asked += [VOLTAGE, 0]
        return {q: i for q, i in zip(asked, at)}

    def line_of(self, key):
        """Index of the line that answers the question named by key."""
        q = question_number(key)
        where = self.questions()
        if q not in where:
            if FIRST_TERMINAL <= q <= LAST_TERMINAL and self.is_bare():
                raise AnswerError(f"{self.source}: a bare coil has no answer {ANSWER_NAMES[q - 1]} (question {q}); "
                                  "its file has no lines for questions 16 to 21")
            raise AnswerError(f"{self.source}: the answers end before question {q} ({ANSWER_NAMES[q - 1]})")
        return where[q]

    def value(self, key):
        """The answer as the dialogue reads it: the number at the start of its line; None for a line without one
        (which the dialogue takes as the value the answer had before, 0 the first time)."""
        m = self._number_at(self.line_of(key))
        return float(m.group(1)) if m else None

    def values(self):
        """Every answer of the file by name, None where its line holds no number."""
        return {ANSWER_NAMES[q - 1]: self.value(q) for q in self.questions() if q}

    def with_answer(self, key, value):
        """A copy with one answer changed. The coil may be turned bare (its six terminal lines go, the comments
        between them stay); the other way needs terminal answers this file does not hold, and is refused."""
        q = question_number(key)
        lines = self.lines()
        if q == 3 and value not in (BARE, TERMINATED):
            raise AnswerError(f"the coil (question 3) is 1 (bare) or 2 (terminated), not {format_value(value)}")
        if q == 3 and value == TERMINATED and self.is_bare():
            raise AnswerError(f"{self.source}: a bare coil cannot be answered terminated without its terminals' "
                              "six answers; write them into input.txt")
        if q == 3 and value == BARE and not self.is_bare():
            where = self.questions()
            gone = {where[t] for t in range(FIRST_TERMINAL, LAST_TERMINAL + 1)}
            lines = [line for i, line in enumerate(lines) if i not in gone]
        index = self.line_of(q)
        lines[index] = with_number(lines[index], value)
        return AnswerFile(b"".join(lines), self.source)


def read_answer_file(path):
    try:
        with open(path, "rb") as f:
            return AnswerFile(f.read(), path)
    except FileNotFoundError:
        raise AnswerError(f"{path}: no such file") from None
    except OSError as e:
        raise AnswerError(f"{path}: cannot read it: {e.strerror}") from None


def from_summary(summary, source="the summary"):
    """The input.txt of a finished run from its summary file (tcfreq --summary): every answer as it was given,
    each under a comment with its name, and the confirmation."""
    given = summary.get("answers")
    if not isinstance(given, dict):
        raise AnswerError(f"{source}: holds no answers")
    try:
        bare = given["coil"] == BARE
    except KeyError:
        raise AnswerError(f"{source}: its answers lack the coil (question 3)") from None
    text = [f"* the answers of the run that wrote {source}"]
    for q, name in enumerate(ANSWER_NAMES, 1):
        if bare and name in TERMINAL_NAMES:
            continue
        value = given.get(name)
        if not isinstance(value, (int, float)) or isinstance(value, bool):
            raise AnswerError(f"{source}: its answers lack {name} (question {q})")
        text += [f"* {q} {name}", format_value(value)]
    text += ["* confirmed", "1"]
    return AnswerFile(("\n".join(text) + "\n").encode(), source)


# What the dialogue accepts, by question: the lowest value and whether it is accepted itself. The walls must also
# be at least half the ceiling's height away.
ACCEPTED = {1: (100, True), 2: (1, True), 4: (0, False), 5: (0, False), 15: (0, False), 22: (1, True)}
LARGEST = {1: 100000, 2: 5}


def check_answers(answers):
    """Refuses, with the reason, answers that the dialogue would refuse: in input.txt a refused answer makes the
    dialogue read the next line as another attempt, and every later answer would land on the wrong question."""
    values = answers.values()
    for q in answers.questions():
        if not q:
            continue
        name = ANSWER_NAMES[q - 1]
        value = values[name]
        if value is None:
            raise AnswerError(f"{answers.source} line {answers.line_of(q) + 1}: {name} (question {q}) holds no "
                              "number")
        low, included = ACCEPTED.get(q, (0, True))
        if value < low or (value == low and not included) or value > LARGEST.get(q, math.inf):
            rule = f"{'at least' if included else 'above'} {low:g}"
            if q in LARGEST:
                rule += f" and at most {LARGEST[q]:g}"
            raise AnswerError(f"{name} (question {q}) is {format_value(value)}; the dialogue accepts {rule}")
    if values["ceiling"] > 2 * values["walls"]:
        raise AnswerError(f"walls {format_value(values['walls'])} are closer than half the ceiling's height "
                          f"({format_value(values['ceiling'])}); the dialogue refuses them")
