"""The page's solves as jobs: each runs the program (or tcfreq-design) in a folder of its own under the server's
temporary directory, a few at a time with a queue beyond, each with a time limit, and can be stopped at once.

A job's processes are ended whole: the program runs in a session of its own, and tcfreq-design starts each of its
solves in another session, so a stop freezes the job's first process (it can start nothing more), gathers every
process descended from it and kills them all. The program's standard error goes to a pseudo-terminal of the job,
where the program shows its estimate of the passes and the time to go, as it does for a person at a terminal.
"""

import os
import pty
import re
import secrets
import select
import shutil
import signal
import subprocess
import threading
import time
from collections import deque

# The estimate the plain run shows on its terminal.
TIME_TO_GO = re.compile(r"About \d+ pass(?:es)? and [^\r\n\b]*? to go")
KEPT_LINES = 12


def descendants(pid):
    """Every process descended from pid, as /proc shows their parents now."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The parent is the second field after the command's name, which may hold blanks and parentheses.
        fields = stat[stat.rfind(b")") + 2:].split()
        if len(fields) > 1:
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def kill_tree(process):
    """Ends the process and everything it started, at once."""
    if process.poll() is not None:
        return
    try:
        os.kill(process.pid, signal.SIGSTOP)
    except ProcessLookupError:
        return
    tree = descendants(process.pid)
    for pid in tree:
        try:
            os.kill(pid, signal.SIGSTOP)
        except ProcessLookupError:
            pass
    # What was started between the first look and the stops.
    tree += [pid for pid in descendants(process.pid) if pid not in tree]
    for pid in [process.pid] + tree:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait()


class Job:
    def __init__(self, kind, folder, command, finish, label):
        self.id = secrets.token_hex(8)
        self.kind = kind
        self.folder = folder
        self.command = command
        self.finish = finish  # called with the job after the command ends well; returns the result
        self.label = label
        self.state = "queued"  # queued, running, done, failed, stopped, timed-out
        self.message = ""
        self.result = None
        self.lines = deque(maxlen=KEPT_LINES)
        self.passes = 0
        self.to_go = ""
        self.created = time.time()
        self.started = None
        self.ended = None
        self.stop = threading.Event()
        self.process = None

    def finished(self):
        return self.state not in ("queued", "running")


class Jobs:
    """The queue and the workers; `at_once` jobs run side by side, `most_queued` may wait."""

    def __init__(self, root, at_once=2, seconds=300, most_queued=32, kept=200):
        self.root = root
        self.at_once = at_once
        self.seconds = seconds
        self.most_queued = most_queued
        self.kept = kept
        self.lock = threading.Lock()
        self.wake = threading.Condition(self.lock)
        self.jobs = {}
        self.queue = deque()
        self.closing = False
        self.workers = [threading.Thread(target=self.work, daemon=True, name=f"job-worker-{i}")
                        for i in range(at_once)]
        for worker in self.workers:
            worker.start()

    def new_folder(self):
        folder = os.path.join(self.root, "job-" + secrets.token_hex(6))
        os.makedirs(folder)
        return folder

    def submit(self, job):
        with self.lock:
            if self.closing:
                raise OverflowError("the server is closing")
            if len(self.queue) >= self.most_queued:
                raise OverflowError(f"{len(self.queue)} solves wait already, the most the server queues; "
                                    "try again when some have ended")
            self.jobs[job.id] = job
            self.queue.append(job)
            self.forget_old()
            self.wake.notify()
        return job

    def forget_old(self):
        finished = sorted((j for j in self.jobs.values() if j.finished()), key=lambda j: j.created)
        for job in finished[:max(0, len(finished) - self.kept)]:
            del self.jobs[job.id]
            shutil.rmtree(job.folder, ignore_errors=True)

    def get(self, job_id):
        with self.lock:
            return self.jobs.get(job_id)

    def place(self, job):
        with self.lock:
            return next((i + 1 for i, j in enumerate(self.queue) if j is job), 0)

    def cancel(self, job):
        with self.lock:
            if job in self.queue:
                self.queue.remove(job)
                job.state, job.message, job.ended = "stopped", "stopped before it started", time.time()
                return
        job.stop.set()

    def close(self):
        """Stops every job and waits for the workers."""
        with self.lock:
            self.closing = True
            for job in self.queue:
                job.state, job.message = "stopped", "the server was stopped"
            self.queue.clear()
            running = [j for j in self.jobs.values() if j.state == "running"]
            self.wake.notify_all()
        for job in running:
            job.stop.set()
        for worker in self.workers:
            worker.join(timeout=10)

    def work(self):
        while True:
            with self.lock:
                while not self.queue and not self.closing:
                    self.wake.wait()
                if self.closing:
                    return
                job = self.queue.popleft()
                job.state, job.started = "running", time.time()
            try:
                self.run(job)
            except Exception as e:  # a job's failure must not end its worker
                job.state, job.message = "failed", f"{type(e).__name__}: {e}"
            job.ended = time.time()

    def run(self, job):
        controller, terminal = pty.openpty()
        try:
            job.process = subprocess.Popen(job.command, cwd=job.folder, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=terminal, start_new_session=True)
        except OSError as e:
            os.close(controller)
            os.close(terminal)
            job.state, job.message = "failed", f"cannot run {job.command[0]}: {e.strerror}"
            return
        os.close(terminal)
        out = job.process.stdout.fileno()
        deadline = time.monotonic() + self.seconds
        pending = {out: b"", controller: b""}
        err_text = []
        open_fds = [out, controller]
        timed_out = False
        while open_fds:
            if job.stop.is_set() or time.monotonic() > deadline:
                timed_out = not job.stop.is_set()
                kill_tree(job.process)
                break
            ready, _, _ = select.select(open_fds, [], [], 0.2)
            for fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if not data:
                    open_fds.remove(fd)
                    continue
                pending[fd] += data
                if fd == out:
                    *lines, pending[fd] = pending[fd].split(b"\n")
                    for line in lines:
                        text = line.decode(errors="replace").rstrip()
                        if text.strip():
                            job.lines.append(text)
                            if "C=" in text and "F=" in text:
                                job.passes += 1
                else:
                    text = pending[fd].decode(errors="replace")
                    found = TIME_TO_GO.findall(text)
                    if found:
                        job.to_go = found[-1].strip()
                    *done_lines, rest = re.split(r"[\r\n]", text)
                    err_text += [l.strip() for l in done_lines if l.strip()]
                    pending[fd] = rest.encode()
        os.close(controller)
        job.process.stdout.close()
        if job.stop.is_set() or timed_out:
            kill_tree(job.process)
            job.state = "timed-out" if timed_out else "stopped"
            job.message = (f"the solve took longer than the server's limit of {self.seconds} s and was ended"
                           if timed_out else "stopped")
            return
        code = job.process.wait()
        if code != 0:
            said = [l for l in err_text if l.startswith("tcfreq")] or err_text or list(job.lines)[-1:]
            job.state = "failed"
            job.message = (said[-1] if said else "") + f" (exit status {code})"
            return
        job.to_go = ""
        job.result = job.finish(job)
        job.state = "done"

    def describe(self, job):
        now = time.time()
        return {"id": job.id, "kind": job.kind, "label": job.label, "state": job.state, "message": job.message,
                "place": self.place(job) if job.state == "queued" else 0, "passes": job.passes,
                "to_go": job.to_go, "lines": list(job.lines),
                "seconds": round((job.ended or now) - (job.started or now), 2) if job.started else 0,
                "result": job.result}
