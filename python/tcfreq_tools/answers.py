"""The answers of a coil as the program accepted them, by name or question number, and changed copies of them.

The program is the only reader of input.txt: `tcfreq --answers FILE` runs its dialogue (every check and re-ask) and
writes FILE, the answers it accepted, each with its name, its unit, the range it accepts and the line it came from
(docs/answers.md). A tool takes the answers from there, changes one by name, writes the changed set as a plain
input.txt (one accepted answer a line, then the confirmation) and has the program check that file the same way, so
that a value the dialogue would refuse is refused by the dialogue itself, in its words.
"""

import json
import math
import os
import struct
import subprocess
import tempfile
from dataclasses import dataclass, replace

from .results import ResultError

ANSWERS_FILE = "answers.json"
# The confirmation that ends a plain input.txt.
CONFIRMED = "1"


class AnswerError(ResultError):
    """Answers that the program refuses, or an answer that cannot be named or changed; the message names the
    value and what is accepted. A mistake of the user's."""


class ProgramError(ResultError):
    """The program could not be asked (missing, killed, or its answers file unreadable)."""


def format_value(value):
    """An answer as it is written into input.txt: whole numbers without a point, others with 9 significant digits,
    more than the program's 32-bit float holds."""
    if not math.isfinite(value):
        raise AnswerError(f"{value} is not a finite number")
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    return f"{value:.9g}"


def as_float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


@dataclass(frozen=True)
class Question:
    """One question as the program asked it and the answer it accepted."""
    number: int
    name: str
    value: float
    unit: str  # "" for counts, choices and the voltage
    accepted: str  # the accepted values in words
    line: object  # the 1-based line of the answers that gave it, None for a kept value
    terminated_only: bool  # not asked of a bare coil
    number_at: tuple = None  # where the number stands in that line, bytes (start, end), as the program scanned it


@dataclass(frozen=True)
class Answers:
    """The answers of one coil in the order the program asks them; `record` is the program's whole answers file
    (cells, cell size, layout) for these answers as they stand, None for a changed copy not yet checked."""
    questions: tuple
    source: str
    unit: str  # the length unit's name, as in the summary ("inches")
    record: object = None
    changed: tuple = ()  # the questions changed since the program read them

    def names(self):
        return [q.name for q in self.questions]

    def find(self, key):
        """The question a name ("terminal-height") or a question number ("16", 16) stands for."""
        text = str(key).strip()
        for q in self.questions:
            if text == q.name or text == str(q.number):
                return q
        raise AnswerError(f"'{key}' names no answer of {self.source}: give a question number or one of "
                          + ", ".join(self.names()))

    def value(self, key):
        return self.find(key).value

    def values(self):
        return {q.name: q.value for q in self.questions}

    def length_unit(self):
        """The symbol of the lengths' unit, as the program states it for the walls' distance ("in")."""
        return self.find("walls").unit

    def is_bare(self):
        return not any(q.terminated_only for q in self.questions)

    def with_answer(self, key, value):
        """A copy with one answer changed, unchecked. The coil may be turned bare (its terminal questions go); the
        other way needs terminal answers these answers do not hold, and is refused."""
        q = self.find(key)
        questions = [replace(other, value=value, line=None, number_at=None) if other is q else other for other in self.questions]
        if q.name == "coil" and value != q.value:
            if self.is_bare():
                raise AnswerError(f"coil={format_value(value)}: {self.source} answers a bare coil, and holds no "
                                  "terminal answers for a terminated one; write them into input.txt")
            questions = [other for other in questions if not other.terminated_only]
        changed = tuple(c for c in self.changed if c.name != q.name) + (replace(q, value=value, line=None, number_at=None),)
        return Answers(tuple(questions), self.source, self.unit, None, changed)

    def changes_text(self):
        """The answers changed, with what the program accepts of each."""
        return "; ".join(f"{q.name}={format_value(q.value)} (it accepts {q.accepted})" for q in self.changed)

    def plain(self):
        """The answers as a plain input.txt: one answer a line, in the order asked, then the confirmation."""
        return ("\n".join([format_value(q.value) for q in self.questions] + [CONFIRMED]) + "\n").encode()


def questions_of(record, path):
    try:
        return tuple(Question(int(q["number"]), str(q["name"]), float(q["value"]), str(q["unit"]),
                              str(q["accepted"]), q.get("line"), bool(q.get("terminated_only", False)),
                              tuple(q["number_at"]) if q.get("number_at") else None)
                     for q in record["questions"])
    except (KeyError, TypeError, ValueError) as e:
        raise ProgramError(f"{path}: not an answers file of tcfreq --answers ({e!r})") from None


def refusal_message(refusal):
    """The program's refusal as its record gives it (the "refusal" object of the file a tool asked for): its message,
    the question it is about and what the dialogue said, in one line."""
    text = f"tcfreq: {refusal.get('message') or 'refused'}"
    if refusal.get("question"):
        text += f" (question {refusal['question']})"
    if refusal.get("said"):
        text += f"; it said: {refusal['said']}"
    return text


def read_record(path, what):
    """The JSON file the program wrote for a tool, as a dict; None where it wrote none."""
    if not os.path.exists(path):
        return None
    try:
        with open(path, encoding="utf-8") as f:
            record = json.load(f)
    except (OSError, ValueError) as e:
        raise ProgramError(f"{what} wrote an unreadable {os.path.basename(path)}: {e}") from None
    if not isinstance(record, dict) or record.get("program") != "tcfreq":
        raise ProgramError(f"{what} wrote no file of tcfreq")
    return record


def ask_program(tcfreq, folder):
    """The answers file of `tcfreq --answers` run in folder (which holds the input.txt to read), as a dict; a
    refusal raises AnswerError with the program's words, from the refusal it writes into that file."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, ANSWERS_FILE)
        try:
            done = subprocess.run([tcfreq, "--answers", path], cwd=folder, stdin=subprocess.DEVNULL,
                                  capture_output=True, start_new_session=True)
        except OSError as e:
            raise ProgramError(f"cannot run {tcfreq}: {e.strerror}") from None
        if done.returncode < 0:
            raise ProgramError(f"tcfreq --answers ended by signal {-done.returncode}")
        record = read_record(path, "tcfreq --answers")
    if record is not None and isinstance(record.get("refusal"), dict):
        raise AnswerError(refusal_message(record["refusal"]))
    if done.returncode != 0 or record is None:
        raise ProgramError(f"tcfreq --answers ended with exit status {done.returncode} and wrote no answers file")
    return record


def answers_of(record, source):
    return Answers(questions_of(record, source), source, str(record.get("unit", "")), record)


def answers_of_folder(tcfreq, run_dir):
    """The answers of RUN_DIR/input.txt, as the program reads them."""
    path = os.path.join(run_dir, "input.txt")
    if not os.path.isfile(path):
        raise AnswerError(f"{path}: no such file; give the folder that holds the answers, input.txt")
    return answers_of(ask_program(tcfreq, run_dir), path)


def answers_of_bytes(tcfreq, data, source, folder=None):
    """The answers of these bytes of an input.txt, as the program reads them, in folder (a scratch folder when
    None), where they are written as input.txt."""
    if folder is None:
        with tempfile.TemporaryDirectory() as scratch:
            return answers_of_bytes(tcfreq, data, source, scratch)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "input.txt"), "wb") as f:
        f.write(data)
    return answers_of(ask_program(tcfreq, folder), source)


def answers_of_file(tcfreq, path):
    """The answers of an input.txt anywhere, or of the summary file of a finished run (tcfreq --summary), whose
    answers object holds every answer as given, in the order asked."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        raise AnswerError(f"{path}: no such file; give an input.txt or the summary file of a run") from None
    except OSError as e:
        raise AnswerError(f"{path}: cannot read it: {e.strerror}") from None
    if data.lstrip()[:1] == b"{":
        data = plain_of_summary(data, path)
    return answers_of_bytes(tcfreq, data, path)


def plain_of_summary(data, path):
    try:
        given = json.loads(data).get("answers")
    except (ValueError, AttributeError):
        given = None
    if not isinstance(given, dict) or not given:
        raise AnswerError(f"{path}: holds no answers; give an input.txt or the summary file of a run")
    for name, value in given.items():
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise AnswerError(f"{path}: its answer {name} is {value!r}, not a number")
    return ("\n".join([format_value(v) for v in given.values()] + [CONFIRMED]) + "\n").encode()


# The program's words when it refuses a confirmed arrangement from input.txt, as against a refused answer.
ARRANGEMENT_REFUSED = "the arrangement in input.txt cannot be computed"


def checked(tcfreq, answers, folder=None, label=None):
    """The answers as the program accepts them from their plain input.txt (written into folder): every answer on
    its own line, none refused. A refused one makes the dialogue take the next line as another attempt, so the
    program's answers differ from the ones written; the first that differs is named, with what it accepts."""
    label = label or answers.source
    data = answers.plain()
    try:
        found = answers_of_bytes(tcfreq, data, label, folder)
    except AnswerError as e:
        if ARRANGEMENT_REFUSED in str(e):
            # Every answer is in its range; the arrangement as a whole is refused (the memory of a grid this
            # size, a coil outside its room): its reason is in the program's message, not in the ranges.
            changes = f" with {', '.join(f'{q.name}={format_value(q.value)}' for q in answers.changed)}" \
                if answers.changed else ""
            raise AnswerError(f"{label}: tcfreq refuses the arrangement{changes}: {e}") from None
        changes = f" with {answers.changes_text()}" if answers.changed else ""
        raise AnswerError(f"{label}: tcfreq refuses the answers{changes}: {e}") from None
    for line, (want, got) in enumerate(zip(answers.questions, found.questions), 1):
        if want.name != got.name or as_float32(want.value) != as_float32(got.value) or got.line != line:
            raise AnswerError(f"{label}: tcfreq refuses {want.name}={format_value(want.value)}: it accepts "
                              f"{want.accepted}")
    if len(found.questions) != len(answers.questions):
        raise AnswerError(f"{label}: tcfreq asks {len(found.questions)} questions of these answers, not "
                          f"{len(answers.questions)}")
    return replace(found, source=answers.source)
