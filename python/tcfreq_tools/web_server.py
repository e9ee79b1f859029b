"""The page's server: the page's own files, and a JSON API over the program (docs/web.md).

Nothing a request holds reaches a shell or a path. Answers are numbers that go only into the input.txt of a folder
the server made; files are served from the package's folder web/ by the names found there when the server started,
and from a job's folder by the names of the pictures the server drew there; a job is named by an id the server
made. Request bodies are limited in size, and every request the server cannot take gets an HTTP 4xx and a reason.
"""

import json
import math
import os
import shutil
import tempfile
import threading
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from . import web_answers
from .answers import format_value
from .web_answers import ProgramFailure, RequestError
from .web_jobs import Job, Jobs

PAGE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web")
TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css; charset=utf-8",
         ".js": "text/javascript; charset=utf-8", ".png": "image/png", ".txt": "text/plain; charset=utf-8",
         ".svg": "image/svg+xml"}
# Answers, a pasted input.txt and a job's options fit well within this; a larger body is refused unread.
MOST_BODY = 256 * 1024
KINDS = {"converged": ["--converged"], "modes": ["--modes"], "plain": []}
DESIGN_KINDS = ("sweep", "target")
PICTURES = ("field", "modes", "transfer", "sweep")
# The kit's options by the names the page sends them.
KIT_OPTIONS = {"secondary-turns": "--secondary-turns", "secondary-wire": "--secondary-wire",
               "primary-turns": "--primary-turns", "primary-wire": "--primary-wire",
               "tank-capacitance": "--tank-capacitance", "primary-voltage": "--primary-voltage"}
MOST_SWEEP_VALUES = 60
# One matplotlib figure at a time: the jobs' workers draw side by side otherwise.
DRAWING = threading.Lock()


class Service:
    """What the handlers share: the program, the question table, the jobs and the limits."""

    def __init__(self, tcfreq, design, folder=None, grid_limit=3000, at_once=2, seconds=300):
        self.tcfreq = tcfreq
        self.design = design
        self.folder = folder
        self.grid_limit = grid_limit
        self.table = web_answers.question_table(tcfreq)
        self.names = [q["name"] for q in self.table["questions"]]
        self.unit_names = self.ask_unit_names()
        self.root = tempfile.mkdtemp(prefix="tcfreq-web-")
        self.jobs = Jobs(self.root, at_once=at_once, seconds=seconds)
        self.page_files = {name for name in os.listdir(PAGE_DIR) if os.path.splitext(name)[1] in TYPES}

    def ask_unit_names(self):
        """The name of every unit as the program gives it: the worked example read in each unit."""
        defaults = {q["name"]: q["default"] for q in self.table["questions"]}
        unit = next(q for q in self.table["questions"] if q["name"] == "unit")
        names = {}
        for k in range(int(unit["low"]), int(unit["high"]) + 1):
            found = web_answers.check(self.tcfreq, self.table, defaults | {"unit": k, "grid-size": 100})
            if found["ok"]:
                length = next(q["unit"] for q in found["record"]["questions"] if q["name"] == "walls")
                names[str(k)] = {"name": found["record"]["unit"], "symbol": length}
        return names

    def close(self):
        self.jobs.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def limits(self):
        return {"grid_limit": self.grid_limit, "at_once": self.jobs.at_once, "seconds": self.jobs.seconds,
                "most_queued": self.jobs.most_queued, "most_body": MOST_BODY}

    def questions(self):
        table = {k: v for k, v in self.table.items() if k != "prompts"}
        answers = None
        if self.folder:
            path = os.path.join(self.folder, "input.txt")
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    answers = web_answers.answers_of_text(self.tcfreq, f.read(), self.table)
        return table | {"limits": self.limits(), "units": self.unit_names, "folder": bool(self.folder),
                        "folder_answers": answers}

    def grid_of(self, given, body):
        grid = body.get("grid")
        if grid is not None:
            grid = web_answers.number_of("grid", grid)
            given = dict(given) | {"grid-size": grid}
        value = web_answers.number_of("grid-size", given.get("grid-size", 0))
        if value > self.grid_limit:
            raise RequestError(f"grid-size: {format_value(value)} is above this server's limit of "
                               f"{self.grid_limit} (tcfreq-web --grid-limit)", status=422, field="grid-size")
        return given

    def check(self, body):
        given = self.grid_of(answers_in(body), body)
        found = web_answers.check(self.tcfreq, self.table, given)
        if not found["ok"]:
            return found
        record = found.pop("record")
        return found | {key: record.get(key) for key in ("unit", "cells", "layout", "questions")} | {
            "cell_size": cell_size(record), "length_unit": length_unit(record)}

    def checked_or_refused(self, given):
        found = web_answers.check(self.tcfreq, self.table, given)
        if not found["ok"]:
            raise RequestError(found["message"] or "tcfreq refuses these answers", status=422,
                               field=found["field"])
        return found

    def submit(self, body):
        kind = body.get("kind", "converged")
        if kind not in KINDS and kind not in DESIGN_KINDS:
            raise RequestError(f"'kind' is one of {', '.join(list(KINDS) + list(DESIGN_KINDS))}")
        given = self.grid_of(answers_in(body), body)
        found = self.checked_or_refused(given)
        record = found["record"]
        kit = self.kit_arguments(body.get("kit"))
        folder = self.jobs.new_folder()
        with open(os.path.join(folder, "input.txt"), "w") as f:
            f.write(found["input"])
        grid = int(web_answers.number_of("grid-size", given["grid-size"]))
        terminated = any(q["terminated_only"] for q in record["questions"])
        if kind in KINDS:
            options = list(KINDS[kind])
            if kind == "converged" and terminated:
                options.append("--breakout")
            if kind == "modes":
                # The kit's figures put the coil in its circuit: the program's own network, losses and firing.
                options += [word for pair in kit for word in pair]
            command = [self.tcfreq] + options + ["--summary", "summary.json", "--no-wait"]
            label = f"{kind}, grid {grid}"
        else:
            command, label = self.design_command(kind, body, folder, grid, given)

        def finish(job):
            return self.results(job, record, kit)

        job = Job(kind, folder, command, finish, label)
        job.answers = {n: given[n] for n in self.names if n in given}
        try:
            self.jobs.submit(job)
        except OverflowError as e:
            shutil.rmtree(folder, ignore_errors=True)
            raise RequestError(str(e), status=429) from None
        return {"id": job.id, "state": job.state, "place": self.jobs.place(job)}

    def design_command(self, kind, body, folder, grid, given):
        asked = body.get(kind)
        if not isinstance(asked, dict):
            raise RequestError(f"a {kind} needs '{kind}': an object with its values")
        name = asked.get("name")
        from .design import NOT_VARIED
        if name not in self.names or name in NOT_VARIED:
            raise RequestError(f"{kind}: 'name' is the answer to vary, one of "
                               + ", ".join(n for n in self.names if n not in NOT_VARIED), field=str(name)[:40])
        common = [folder, "-o", os.path.join(folder, "design"), "--grid", str(grid)]
        if kind == "sweep":
            low, high, step = (web_answers.number_of(k, asked.get(k)) for k in ("from", "to", "step"))
            if not step > 0 or high < low or (high - low) / step + 1 > MOST_SWEEP_VALUES:
                raise RequestError(f"sweep: from {format_value(low)} to {format_value(high)} by a step above 0, "
                                   f"at most {MOST_SWEEP_VALUES} values")
            values = f"{format_value(low)}:{format_value(high)}:{format_value(step)}"
            return ([self.design, "sweep", f"{name}={values}"] + common,
                    f"sweep {name} {values}, grid {grid}")
        frequency = web_answers.number_of("frequency", asked.get("frequency"))
        low, high = (web_answers.number_of(k, asked.get(k)) for k in ("low", "high"))
        if not frequency > 0 or not high > low:
            raise RequestError("target: a frequency above 0 and a range from low to high")
        vary = f"{name}={format_value(low)}:{format_value(high)}"
        return ([self.design, "target", format_value(frequency), "--vary", vary] + common,
                f"target {format_value(frequency)} Hz by {vary}, grid {grid}")

    def kit_arguments(self, kit):
        if not kit:
            return []
        if not isinstance(kit, dict):
            raise RequestError("'kit' is an object of the kit's figures by name: " + ", ".join(KIT_OPTIONS))
        arguments = []
        for name, value in kit.items():
            if name not in KIT_OPTIONS:
                raise RequestError(f"unknown kit figure '{str(name)[:40]}': " + ", ".join(KIT_OPTIONS))
            if value in (None, ""):
                continue
            arguments.append((KIT_OPTIONS[name], format_value(web_answers.number_of(name, value))))
        return arguments

    def results(self, job, record, kit):
        if job.kind in DESIGN_KINDS:
            return self.design_results(job)
        from .summary import read_summary
        summary = read_summary(os.path.join(job.folder, "summary.json"))
        result = {"C_pF": summary.get("C_pF"), "F_Hz": summary.get("F_Hz"), "solve": summary.get("solve"),
                  "grid_size": summary.get("grid_size"), "cells": summary.get("cells"),
                  "cell_size": cell_size(summary), "unit": summary.get("unit"),
                  "sweeps": summary.get("sweeps"), "seconds": summary.get("seconds"),
                  "modes": summary.get("modes"), "breakout": summary.get("breakout"),
                  "layout": record.get("layout"), "pictures": []}
        if job.kind == "modes":
            from .summary import first_mode
            result["C_eff_pF"], result["F1_Hz"] = first_mode(summary, "summary.json")
            if isinstance(summary.get("circuit"), dict):
                result["circuit"] = summary["circuit"]
        self.draw(job, record, result, summary)
        if kit:
            result["kit"] = self.kit(job, kit, result)
        return result

    def draw(self, job, record, result, summary=None):
        from .canvas import DPI
        from .pictures import draw
        from .results import ResultError, program_layout, read_run_file
        names = ["field"] + [name for name, file in (("modes", "modes.txt"), ("transfer", "transfer.csv"))
                             if os.path.exists(os.path.join(job.folder, file))]
        for name in names:
            try:
                with DRAWING:
                    run = read_run_file(os.path.join(job.folder, "output.txt"))
                    run.header.program = program_layout(record, "tcfreq --answers")
                    figure = draw(name, run, job.folder, job.kind != "plain", summary)
                    figure.savefig(os.path.join(job.folder, f"{name}.png"), dpi=DPI)
                result["pictures"].append(name)
            except (ResultError, OSError) as e:
                result.setdefault("notes", []).append(f"{name} picture not drawn: {e}")

    def kit(self, job, kit, result):
        """The builder's figures for the job's answers: the program's kit, the primary's taps tuned to the solve's
        frequency (the first mode's for modes), the top voltage with the first mode's energy capacitance and
        against the terminals' breakout where the solve gives them."""
        from .kit import ask_kit
        arguments = list(kit)
        options = {option for option, _ in arguments}
        if "--primary-turns" in options:
            arguments.append(("--frequency", repr(float(result.get("F1_Hz") or result["F_Hz"]))))
        if "--primary-voltage" in options:
            energy = (result.get("modes") or {}).get("C_energy_pF")
            if isinstance(energy, (int, float)):
                arguments.append(("--secondary-capacitance", repr(float(energy))))
            onsets = [t.get("onset_top_kV") for t in result.get("breakout") or []]
            onsets = [v for v in onsets if isinstance(v, (int, float))]
            if onsets:
                arguments.append(("--breakout-voltage", repr(float(min(onsets)))))

        class Plain:
            def plain(self):
                with open(os.path.join(job.folder, "input.txt"), "rb") as f:
                    return f.read()
        try:
            return ask_kit(self.tcfreq, Plain(), arguments)
        except Exception as e:  # the kit's refusal is shown beside the solve's figures, which stand
            return {"refused": str(e)}

    def design_results(self, job):
        out = os.path.join(job.folder, "design")
        result = {"lines": list(job.lines), "pictures": [], "table": None}
        for name in sorted(os.listdir(out)) if os.path.isdir(out) else []:
            if name.startswith("sweep-") and name.endswith(".png"):
                shutil.copyfile(os.path.join(out, name), os.path.join(job.folder, "sweep.png"))
                result["pictures"].append("sweep")
            if name.startswith("sweep-") and name.endswith(".csv"):
                with open(os.path.join(out, name), encoding="utf-8") as f:
                    rows = [line.rstrip("\n").split(",") for line in f if line.strip()]
                result["table"] = rows
        return result

    def save_to_folder(self, body):
        if not self.folder:
            raise RequestError("the server was started without a FOLDER to save into", status=409)
        given = self.grid_of(answers_in(body), {})
        found = self.checked_or_refused(given)
        path = os.path.join(self.folder, "input.txt")
        data = self.changed_in_place(path, found) or found["input"].encode()
        scratch = path + ".tcfreq-web"
        with open(scratch, "wb") as f:
            f.write(data)
        os.replace(scratch, path)
        return {"saved": path, "input": data.decode(errors="replace")}

    def changed_in_place(self, path, found):
        """The folder's input.txt with the line of each changed answer changed, its comments and every other byte
        kept, where the program reads from it the same questions as the new answers and, changed, exactly the new
        answers; None where it does not (the plain file is saved then)."""
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            old = f.read()
        new = {q["name"]: q["value"] for q in found["record"]["questions"]}
        with tempfile.TemporaryDirectory(prefix="tcfreq-web-") as scratch:
            record, _, _, _ = web_answers.run_answers(self.tcfreq, old, scratch)
            if record is None or [q["name"] for q in record["questions"]] != list(new):
                return None
            lines = old.splitlines(keepends=True)
            for q in record["questions"]:
                if q["value"] == new[q["name"]]:
                    continue
                # The program says where in its line the number it read stands; every other byte stays.
                if not q.get("line") or q.get("kept") or not q.get("number_at"):
                    return None
                start, end = q["number_at"]
                line = lines[q["line"] - 1]
                lines[q["line"] - 1] = line[:start] + format_value(new[q["name"]]).encode() + line[end:]
            data = b"".join(lines)
            again, _, _, _ = web_answers.run_answers(self.tcfreq, data, scratch)
        if again is None or {q["name"]: q["value"] for q in again["questions"]} != new:
            return None
        return data

def length_unit(record):
    """The symbol of the lengths' unit in a record of the program: its own field, else the walls' unit."""
    return record.get("length_unit") or next(
        (q.get("unit") for q in record.get("questions", []) if q.get("name") == "walls"), None)


def cell_size(record):
    """A cell's size in the answers' unit, under the key that names that unit (cell_size_in)."""
    return record.get(f"cell_size_{length_unit(record)}", record.get("cell_size"))


def answers_in(body):
    given = body.get("answers")
    if not isinstance(given, dict):
        raise RequestError("the body needs 'answers': an object of answers by name")
    return given


class Handler(BaseHTTPRequestHandler):
    server_version = "tcfreq-web"
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)

    @property
    def service(self):
        return self.server.service

    def send_json(self, status, payload):
        data = json.dumps(payload, allow_nan=False, default=str).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def send_error_json(self, status, message, **extra):
        self.send_json(status, {"error": message} | extra)

    def send_file(self, path, kind):
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        self.wfile.write(data)

    def read_body(self):
        if self.headers.get("Transfer-Encoding"):
            self.close_connection = True
            raise RequestError("send the body with a Content-Length, not chunked", status=411)
        length = self.headers.get("Content-Length")
        if length is None or not length.isdigit():
            self.close_connection = True
            raise RequestError("a request with a body needs its Content-Length", status=411)
        if int(length) > MOST_BODY:
            # Not read: the connection is closed instead.
            self.close_connection = True
            raise RequestError(f"the body of {length} bytes is larger than the {MOST_BODY} this server takes",
                               status=413)
        data = self.rfile.read(int(length))
        try:
            body = json.loads(data)
        except (ValueError, UnicodeDecodeError) as e:
            raise RequestError(f"the body is not JSON: {e}") from None
        if not isinstance(body, dict):
            raise RequestError("the body must be a JSON object")
        return body

    def route(self, method):
        path = self.path.split("?", 1)[0]
        parts = [p for p in path.split("/") if p]
        s = self.service
        if method == "GET" and not parts:
            return self.send_file(os.path.join(PAGE_DIR, "index.html"), TYPES[".html"])
        if method == "GET" and len(parts) == 2 and parts[0] == "page":
            if parts[1] not in s.page_files:
                raise RequestError(f"no page file of that name", status=404)
            return self.send_file(os.path.join(PAGE_DIR, parts[1]), TYPES[os.path.splitext(parts[1])[1]])
        if not parts or parts[0] != "api":
            raise RequestError("no such page; the page is at /", status=404)
        rest = parts[1:]
        if method == "GET" and rest == ["questions"]:
            return self.send_json(200, s.questions())
        if method == "POST" and rest == ["check"]:
            return self.send_json(200, s.check(self.read_body()))
        if method == "POST" and rest == ["input"]:
            body = self.read_body()
            text = body.get("text")
            if not isinstance(text, str):
                raise RequestError("the body needs 'text': the input.txt as text")
            answers = web_answers.answers_of_text(s.tcfreq, text.encode(errors="replace"), s.table)
            return self.send_json(200, {"answers": answers})
        if method == "POST" and rest == ["folder"]:
            return self.send_json(200, s.save_to_folder(self.read_body()))
        if rest[:1] == ["jobs"]:
            return self.route_jobs(method, rest[1:])
        raise RequestError("no such request; the API is described in docs/web.md", status=404)

    def route_jobs(self, method, rest):
        s = self.service
        if not rest:
            if method == "POST":
                return self.send_json(202, s.submit(self.read_body()))
            if method == "GET":
                with s.jobs.lock:
                    jobs = sorted(s.jobs.jobs.values(), key=lambda j: j.created)
                return self.send_json(200, {"jobs": [{"id": j.id, "kind": j.kind, "label": j.label,
                                                      "state": j.state} for j in jobs]})
        job = s.jobs.get(rest[0])
        if job is None:
            raise RequestError("no job of that id", status=404)
        if len(rest) == 1 and method == "GET":
            return self.send_json(200, s.jobs.describe(job) | {"answers": job.answers})
        if len(rest) == 1 and method == "DELETE" or rest[1:] == ["stop"] and method == "POST":
            s.jobs.cancel(job)
            return self.send_json(200, {"id": job.id, "state": "stopping" if not job.finished() else job.state})
        if len(rest) == 2 and method == "GET" and rest[1].endswith(".png"):
            name = rest[1][:-4]
            if name not in PICTURES or not job.result or name not in job.result.get("pictures", []):
                raise RequestError("no picture of that name for this job", status=404)
            return self.send_file(os.path.join(job.folder, f"{name}.png"), TYPES[".png"])
        raise RequestError("no such request for a job", status=404)

    def handle_method(self, method):
        try:
            self.route(method)
        except RequestError as e:
            self.send_error_json(e.status, str(e), **e.extra)
        except ProgramFailure as e:
            self.send_error_json(502, str(e))
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        except Exception as e:  # a fault of the server's own: said, and the server goes on
            self.close_connection = True
            self.send_error_json(500, f"the server failed on this request ({type(e).__name__}: {e})")

    def do_GET(self):
        self.handle_method("GET")

    def do_POST(self):
        self.handle_method("POST")

    def do_DELETE(self):
        self.handle_method("DELETE")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # Connections waiting to be taken: a page or a script may open many at once, and a busy machine takes them
    # slowly; the default of 5 resets the rest.
    request_queue_size = 128

    def __init__(self, address, service, verbose=False):
        super().__init__(address, Handler)
        self.service = service
        self.verbose = verbose
