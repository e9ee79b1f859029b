"""A tcfreq-web server on a free port of 127.0.0.1 for the page's tests, and small helpers to call it."""

import http.client
import json
import os
import signal
import subprocess
import time
from pathlib import Path

from conftest import REPO

WEB = os.path.abspath(os.environ.get("TCFREQ_WEB", REPO / "build" / "tcfreq-web"))


class WebServer:
    def __init__(self, scratch, *options):
        # The jobs' folders go under scratch, where the test can look for their processes.
        self.scratch = Path(scratch)
        self.process = subprocess.Popen([WEB, "--port", "0", *options], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, start_new_session=True,
                                        env=os.environ | {"TMPDIR": str(scratch)})
        line = self.process.stdout.readline()
        if "http://" not in line:
            self.process.kill()
            raise RuntimeError(f"tcfreq-web did not start: {line!r} {self.process.stderr.read()}")
        self.url = line.split("open ", 1)[1].split()[0].rstrip("/")
        self.host, port = self.url.removeprefix("http://").rsplit(":", 1)
        self.port = int(port)

    def request(self, method, path, body=None, raw=None, headers=None):
        """(status, the JSON answer or the bytes) of one request."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=60)
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
        connection.request(method, path, body=data, headers=headers or {})
        response = connection.getresponse()
        payload = response.read()
        connection.close()
        if response.getheader("Content-Type", "").startswith("application/json"):
            return response.status, json.loads(payload)
        return response.status, payload

    def questions(self):
        return self.request("GET", "/api/questions")[1]

    def worked_example(self, **changes):
        answers = {q["name"]: q["default"] for q in self.questions()["questions"]}
        answers.update({k.replace("_", "-"): v for k, v in changes.items()})
        return answers

    def wait(self, job_id, seconds=120):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            status, found = self.request("GET", f"/api/jobs/{job_id}")
            assert status == 200, found
            if found["state"] not in ("queued", "running"):
                return found
            time.sleep(0.1)
        raise AssertionError(f"job {job_id} still {found['state']} after {seconds} s")

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


def processes_in(folder):
    """The processes whose working folder lies under folder."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                cwd = os.readlink(f"/proc/{entry}/cwd")
            except OSError:
                continue
            if Path(cwd).is_relative_to(folder):
                found.append(int(entry))
    return found
