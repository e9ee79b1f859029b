"""The answers of the page: the program's question table, answers by name checked by the program itself, and the
answer a refusal belongs to, with the program's own words.

The page never holds a range or a unit of its own. The table comes from `tcfreq --answers` on the worked example
(a terminated coil, so that every question is asked); a set of answers by name becomes a plain input.txt (one
answer a line, in the order asked, then the confirmation) and the program reads it as a run would. When the
program refuses the file, its dialogue has taken the next line as another attempt, so the refused question is found
by giving it the answers one more line at a time: the first prefix that leaves the dialogue stuck at its own last
question holds the refused answer, and what the dialogue said after that answer is the refusal.
"""

import math
import os
import subprocess
import tempfile

from .answers import ANSWERS_FILE, CONFIRMED, ProgramError, as_float32, format_value, read_record, refusal_message

HERE = os.path.dirname(os.path.abspath(__file__))
# The worked example, copied beside the page by the build; in the sources, the example itself.
WORKED_EXAMPLE = next((path for path in (os.path.join(HERE, "web", "worked-example.txt"),
                                         os.path.join(HERE, "..", "..", "examples", "worked-example", "input.txt"))
                       if os.path.isfile(path)), os.path.join(HERE, "web", "worked-example.txt"))
# What the dialogue of one answer may cost: the program only reads and paints.
CHECK_SECONDS = 30


class RequestError(Exception):
    """A request the server refuses (HTTP 4xx); the message says why."""

    def __init__(self, message, status=400, **extra):
        super().__init__(message)
        self.status = status
        self.extra = extra


class ProgramFailure(Exception):
    """The program could not be asked (missing, killed, or silent)."""


def run_answers(tcfreq, data, folder):
    """`tcfreq --answers` on these bytes as input.txt in folder: (record or None, stdout text, stderr text, rc)."""
    with open(os.path.join(folder, "input.txt"), "wb") as f:
        f.write(data)
    path = os.path.join(folder, ANSWERS_FILE)
    if os.path.exists(path):
        os.remove(path)
    try:
        done = subprocess.run([tcfreq, "--answers", ANSWERS_FILE], cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, start_new_session=True, timeout=CHECK_SECONDS)
    except OSError as e:
        raise ProgramFailure(f"cannot run {tcfreq}: {e.strerror}") from None
    except subprocess.TimeoutExpired:
        raise ProgramFailure(f"tcfreq --answers took more than {CHECK_SECONDS} s") from None
    if done.returncode < 0:
        raise ProgramFailure(f"tcfreq --answers ended by signal {-done.returncode}")
    try:
        record = read_record(path, "tcfreq --answers")
    except ProgramError as e:
        raise ProgramFailure(str(e)) from None
    # A refusal is the program's record in the answers file: its words, and the question it is about.
    done.refusal = record.get("refusal") if record and isinstance(record.get("refusal"), dict) else None
    if done.returncode != 0 or done.refusal:
        record = None
    return record, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace"), done


def program_message(done):
    """The program's refusal in its words, from its answers file."""
    if done.refusal:
        return refusal_message(done.refusal)
    return f"tcfreq --answers ended with exit status {done.returncode} and wrote no answers file"


def question_table(tcfreq):
    """The program's questions, in order, from its reading of the worked example: number, name, unit, range, the
    accepted values in words and whether a bare coil is asked it; with the example's answers as the defaults."""
    with open(WORKED_EXAMPLE, "rb") as f:
        data = f.read()
    with tempfile.TemporaryDirectory(prefix="tcfreq-web-") as scratch:
        record, out, err, done = run_answers(tcfreq, data, scratch)
    if record is None:
        raise ProgramFailure(f"tcfreq does not accept the worked example: {program_message(done)}")
    keys = ("number", "name", "unit", "low", "high", "low_inclusive", "high_inclusive", "whole", "rule", "accepted",
            "terminated_only")
    questions = [{k: q.get(k) for k in keys} | {"default": q["value"]} for q in record["questions"]]
    # The dialogue's lines when it refuses nothing, of a terminated coil and of a bare one.
    prompts = {tidy(line) for line in out.splitlines()}
    bare = [format_value(1 if q["name"] == "coil" else q["default"]) for q in questions if not q["terminated_only"]]
    with tempfile.TemporaryDirectory(prefix="tcfreq-web-") as scratch:
        _, out, _, _ = run_answers(tcfreq, ("\n".join(bare + [CONFIRMED]) + "\n").encode(), scratch)
    prompts |= {tidy(line) for line in out.splitlines()}
    return {"questions": questions, "unit": record.get("unit"), "version": record.get("version"),
            "prompts": prompts}


def number_of(name, value):
    """An answer as sent: a finite JSON number (a numeric string is taken too, as a form gives it)."""
    if isinstance(value, str):
        try:
            value = float(value.strip())
        except ValueError:
            raise RequestError(f"{name}: '{value[:40]}' is not a number", field=name) from None
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise RequestError(f"{name}: {str(value)[:40]} is not a finite number", field=name)
    return float(value)


def plain_answers(table, given):
    """(names asked, input.txt bytes) of answers given by name: every question of the table in its order, the
    terminal ones left out when the coil is bare (coil 1); unknown or missing names are refused."""
    if not isinstance(given, dict):
        raise RequestError("'answers' must be an object of answers by name")
    names = [q["name"] for q in table["questions"]]
    unknown = [n for n in given if n not in names]
    if unknown:
        raise RequestError(f"unknown answer '{str(unknown[0])[:40]}': the answers are named " + ", ".join(names),
                           field=str(unknown[0])[:40])
    values = {n: number_of(n, v) for n, v in given.items()}
    bare = values.get("coil") == 1
    asked = [q["name"] for q in table["questions"] if not (bare and q["terminated_only"])]
    missing = [n for n in asked if n not in values]
    if missing:
        raise RequestError(f"the answer {missing[0]} is missing", field=missing[0])
    lines = [format_value(values[n]) for n in asked]
    return asked, ("\n".join(lines + [CONFIRMED]) + "\n").encode()


def tidy(text):
    return " ".join(text.split())


# A line that every question refuses (numbers that are not finite are refused by all): put after a prefix of the
# answers, it leaves the dialogue stuck at the first question that the prefix does not answer acceptably.
REFUSED_BY_ALL = "nan"


def stuck_at(tcfreq, lines, folder):
    """(the question the dialogue is stuck at, its console text) for these answer lines and the sentinel."""
    _, out, _, done = run_answers(tcfreq, ("\n".join(lines + [REFUSED_BY_ALL]) + "\n").encode(), folder)
    return (done.refusal or {}).get("question"), out


def first_refusal(out, prompts):
    """The first line the dialogue printed that is not one of its questions: what it said of a refused answer,
    without the question asked again where the program printed it on the same line."""
    for line in out.splitlines():
        words = tidy(line)
        if not words or words in prompts:
            continue
        for prompt in sorted(prompts, key=len, reverse=True):
            if prompt and len(prompt) < len(words) and words.endswith(prompt):
                words = words[:-len(prompt)].strip()
                break
        return words
    return ""


def out_of_range(table, name, value):
    """Whether the value lies outside the range the program states for the question (its rule aside)."""
    q = next(q for q in table["questions"] if q["name"] == name)
    if q["low"] is not None and (value < q["low"] if q["low_inclusive"] else value <= q["low"]):
        return True
    if q["high"] is not None and (value > q["high"] if q["high_inclusive"] else value >= q["high"]):
        return True
    return bool(q["whole"]) and value != math.floor(value)


def refused_answer(tcfreq, data, asked, folder, prompts):
    """(name, the program's words) for the first answer of this plain input.txt that the dialogue refuses; None
    when every answer passes the dialogue (the refusal came after it). prompts: the lines of a dialogue that
    refused nothing, so that the lines it did not print are the refusals."""
    lines = data.decode().splitlines()
    before, _ = stuck_at(tcfreq, [], folder)
    for count, name in enumerate(asked, 1):
        stuck, out = stuck_at(tcfreq, lines[:count], folder)
        if stuck is not None and stuck == before:
            return name, first_refusal(out, prompts)
        before = stuck
    return None


def check(tcfreq, table, given, folder=None):
    """The program's reading of answers given by name: accepted, with its answers file (the layout, the cells) and
    its notes; or refused, with the answer it refuses and its words."""
    asked, data = plain_answers(table, given)
    if folder is None:
        with tempfile.TemporaryDirectory(prefix="tcfreq-web-") as scratch:
            return check(tcfreq, table, given, scratch)
    record, out, err, done = run_answers(tcfreq, data, folder)
    notes = [line.strip() for line in err.splitlines() if line.strip().startswith("tcfreq:")]
    if record is not None:
        read = {q["name"]: q["value"] for q in record["questions"]}
        # A value read otherwise than written (a fraction for a whole number) is marked where it was given; the
        # program holds its answers in single precision, so 0.1 read as 0.100000001 is the same answer.
        changed = {n: read.get(n) for n in asked if read.get(n) is None or
                   as_float32(float(read[n])) != as_float32(given_number(given, n))}
        return {"ok": True, "record": record, "notes": notes, "read_otherwise": changed,
                "input": data.decode()}
    found = refused_answer(tcfreq, data, asked, folder, table["prompts"])
    if not found:
        # The last question keeps its default when the answers end, so the scan cannot see it stuck there: the
        # first answer outside its stated range is the one, in the words the dialogue printed.
        name = next((n for n in asked if out_of_range(table, n, given_number(given, n))), None)
        if name is not None:
            found = name, first_refusal(out, table["prompts"]) or program_message(done)
    if found:
        name, words = found
        return {"ok": False, "field": name, "message": words, "notes": notes, "input": data.decode()}
    return {"ok": False, "field": None, "message": program_message(done), "notes": notes, "input": data.decode()}


def given_number(given, name):
    return number_of(name, given[name])


def answers_of_text(tcfreq, data, table):
    """The answers by name that the program reads from the bytes of an input.txt (uploaded, pasted or the
    folder's), a terminated coil's terminal answers kept from the table's defaults when the file is of a bare coil;
    a file it refuses raises RequestError with its words."""
    with tempfile.TemporaryDirectory(prefix="tcfreq-web-") as scratch:
        record, _, err, done = run_answers(tcfreq, data, scratch)
    if record is None:
        raise RequestError(f"tcfreq does not accept this input.txt: {program_message(done)}")
    values = {q["name"]: q["default"] for q in table["questions"]}
    values.update({q["name"]: q["value"] for q in record["questions"]})
    return values
