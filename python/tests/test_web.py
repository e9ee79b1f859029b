"""tcfreq-web's API, called as a script or the page calls it, on a server started on a free port."""

import json
import socket
import subprocess
import threading
import time

import numpy as np
import pytest

from conftest import REAL, WORKED_EXAMPLE
from tcfreq_tools.results import read_cell_kinds
from web_fixture import WebServer, processes_in

GRID = 200


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    started = WebServer(tmp_path_factory.mktemp("web"), "--grid-limit", "1500", "--jobs", "2")
    yield started
    started.close()
    assert not processes_in(started.scratch), "a solve outlived the server"


def run_tcfreq(folder, *options):
    subprocess.run([REAL, *options, "--summary", "summary.json", "--no-wait"], cwd=folder, check=True,
                   stdin=subprocess.DEVNULL, capture_output=True)
    return json.loads((folder / "summary.json").read_text())


def worked_example_at(tmp_path, grid):
    text = WORKED_EXAMPLE.read_text().replace("\n500\n", f"\n{grid}\n", 1)
    (tmp_path / "input.txt").write_text(text)
    return tmp_path


def test_the_worked_example_is_drawn_and_solved_as_the_program_does(server, tmp_path):
    folder = worked_example_at(tmp_path, GRID)
    expected = run_tcfreq(folder, "--converged")
    answers = server.worked_example(grid_size=GRID)

    status, found = server.request("POST", "/api/check", {"answers": answers})
    assert status == 200 and found["ok"], found
    # The drawing's cells are the cells the run marks in diag.xls: conductors 1, the Gauss sphere's ring -1.
    kinds = read_cell_kinds(folder / "diag.xls")
    ceiling, wall = found["cells"]["ceiling"], found["cells"]["wall"]
    drawn = np.zeros_like(kinds)
    for cells in found["layout"]["conductors"].values():
        for x, y in cells:
            drawn[ceiling - y, wall + x] = 1
    for x, y in found["layout"]["gauss_ring"]:
        drawn[ceiling - y, wall + x] = -1
    assert np.array_equal(drawn[:, wall:], kinds[:, wall:])
    assert found["input"] == "".join(f"{v:g}\n" for v in answers.values()) + "1\n"

    kit = {"primary-turns": 8, "primary-wire": 0.25, "tank-capacitance": 30, "primary-voltage": 15}
    status, job = server.request("POST", "/api/jobs", {"answers": answers, "kind": "converged", "kit": kit})
    assert status == 202, job
    done = server.wait(job["id"])
    assert done["state"] == "done", done
    assert (done["result"]["C_pF"], done["result"]["F_Hz"]) == (expected["C_pF"], expected["F_Hz"])
    # The top voltage is weighed against the terminal's breakout from the same solve.
    onset = done["result"]["breakout"][0]["onset_top_kV"]
    assert done["result"]["kit"]["primary"]["top_voltage"]["breakout_kV"] == pytest.approx(onset, rel=1e-9)
    status, png = server.request("GET", f"/api/jobs/{job['id']}/field.png")
    assert status == 200 and png.startswith(b"\x89PNG")


def test_a_modes_solve_and_the_kit_give_the_programs_figures(server, tmp_path):
    folder = worked_example_at(tmp_path, GRID)
    expected = run_tcfreq(folder, "--modes")
    kit = {"secondary-turns": 900, "secondary-wire": 0.02, "primary-turns": 8, "primary-wire": 0.25,
           "tank-capacitance": 30, "primary-voltage": 15}
    status, job = server.request("POST", "/api/jobs", {"answers": server.worked_example(grid_size=GRID),
                                                       "kind": "modes", "kit": kit})
    assert status == 202, job
    result = server.wait(job["id"])["result"]
    assert result["modes"]["F_Hz"] == expected["modes"]["F_Hz"] and len(result["modes"]["F_Hz"]) == 5
    assert result["C_eff_pF"] == expected["modes"]["C_eff_pF"]
    assert set(result["pictures"]) == {"field", "modes", "transfer"}
    assert result["kit"]["secondary"]["turns"] == 900 and result["kit"]["primary"]["taps"], result["kit"]
    # The first mode's energy capacitance sets the top voltage.
    assert result["kit"]["primary"]["top_voltage"]["secondary_C_pF"] == pytest.approx(
        expected["modes"]["C_energy_pF"], rel=1e-9)


def test_a_modes_solve_with_the_kit_puts_the_coil_in_the_programs_circuit(server, tmp_path):
    grid = 120
    kit = {"primary-turns": 8, "primary-wire": 0.25, "tank-capacitance": 30, "primary-voltage": 15}
    folder = worked_example_at(tmp_path, grid)
    expected = run_tcfreq(folder, "--modes", *[w for name, v in kit.items() for w in (f"--{name}", str(v))])
    status, job = server.request("POST", "/api/jobs", {"answers": server.worked_example(grid_size=grid),
                                                       "kind": "modes", "kit": kit})
    assert status == 202, job
    result = server.wait(job["id"])["result"]
    # The coupled pair, Q per mode, the first notch and the first peak: the program's own object, unchanged.
    assert result["circuit"] == expected["circuit"]
    assert "firing" in result["circuit"]["primary"]
    status, png = server.request("GET", f"/api/jobs/{job['id']}/transfer.png")
    assert status == 200 and png.startswith(b"\x89PNG")


@pytest.mark.parametrize("change, field, words", [
    ({"walls": 30}, "walls", "The walls are too close to the coil!"),
    ({"coil": 3}, "coil", "Must input 1 or 2!"),
    ({"voltage": 0.5}, "voltage", "Must be greater than or equal to 1!"),
    ({"terminal-cord": -2}, "terminal-cord", "Must be greater than or equal to zero!"),
])
def test_a_refused_answer_is_marked_at_its_field_in_the_programs_words(server, tmp_path, change, field, words):
    answers = server.worked_example(grid_size=GRID) | change
    status, found = server.request("POST", "/api/check", {"answers": answers})
    assert status == 200 and not found["ok"]
    assert (found["field"], found["message"]) == (field, words)
    # The same words as the console program prints for that input.txt.
    (tmp_path / "input.txt").write_text(found["input"])
    console = subprocess.run([REAL, "--no-wait"], cwd=tmp_path, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True).stdout
    assert words in console
    status, refused = server.request("POST", "/api/jobs", {"answers": answers})
    assert status == 422 and refused["field"] == field


def test_an_input_txt_is_read_by_the_program_and_a_bare_coil_asks_no_terminals(server):
    text = WORKED_EXAMPLE.read_text()
    status, found = server.request("POST", "/api/input", {"text": text})
    assert status == 200 and found["answers"] == server.worked_example()
    bare = {k: v for k, v in server.worked_example(coil=1).items() if not k.startswith("terminal")}
    status, checked = server.request("POST", "/api/check", {"answers": bare})
    assert checked["ok"] and checked["input"].count("\n") == 17
    assert not any(q["terminated_only"] for q in checked["questions"])
    # A fraction for the unit is read as its whole part, and marked; a length the program holds in single
    # precision (4.1 as 4.0999999) is not.
    status, checked = server.request("POST", "/api/check", {"answers": server.worked_example(unit=2.5)})
    assert checked["ok"] and checked["read_otherwise"] == {"unit": 2}
    status, checked = server.request("POST", "/api/check", {"answers": server.worked_example(secondary_diameter=4.1)})
    assert checked["ok"] and checked["read_otherwise"] == {}
    status, refused = server.request("POST", "/api/input", {"text": "500\n3\n"})
    assert status == 400 and "does not accept" in refused["error"]


def stopped_without_a_trace(server, body, shown=lambda job: True):
    """Starts the job, waits until it runs and shows what `shown` looks for, stops it, and looks for processes."""
    status, job = server.request("POST", "/api/jobs", body)
    assert status == 202, job
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        found = server.request("GET", f"/api/jobs/{job['id']}")[1]
        if processes_in(server.scratch) and shown(found):
            break
        time.sleep(0.05)
    assert processes_in(server.scratch) and shown(found), found
    status, _ = server.request("POST", f"/api/jobs/{job['id']}/stop", {})
    assert status == 200
    assert server.wait(job["id"], 10)["state"] == "stopped"
    assert not processes_in(server.scratch)


def test_a_stopped_solve_leaves_no_process(server):
    # The plain run shows its passes and its own estimate of the time to go, as on a terminal.
    stopped_without_a_trace(server, {"answers": server.worked_example(grid_size=600), "kind": "plain"},
                            lambda job: job["passes"] >= 2 and job["to_go"].startswith("About "))
    # A sweep's solves are started by tcfreq-design, each in a session of its own.
    stopped_without_a_trace(server, {"answers": server.worked_example(grid_size=1000), "kind": "sweep",
                                     "sweep": {"name": "terminal-height", "from": 30, "to": 34, "step": 1}})


@pytest.mark.parametrize("method, path, body, status, words", [
    ("POST", "/api/check", b"{not json", 400, "not JSON"),
    ("POST", "/api/check", b"[1, 2]", 400, "JSON object"),
    ("POST", "/api/check", json.dumps({"answers": {"../../etc/passwd": 1}}).encode(), 400, "unknown answer"),
    ("POST", "/api/check", json.dumps({"answers": {"walls": "60; rm -rf /"}}).encode(), 400, "not a number"),
    ("POST", "/api/jobs", json.dumps({"answers": {}, "kind": "../tcfreq"}).encode(), 400, "'kind' is one of"),
    ("GET", "/page/../web_server.py", None, 404, "no such page"),
    ("GET", "/page/%2e%2e%2fweb_server.py", None, 404, "no page file"),
    ("GET", "/api/jobs/../../etc/field.png", None, 404, "no job"),
    ("GET", "/../../etc/passwd", None, 404, "no such"),
])
def test_hostile_requests_get_a_reason_and_the_server_goes_on(server, method, path, body, status, words):
    got, found = server.request(method, path, raw=body)
    assert got == status and words in found["error"], found
    assert server.request("GET", "/api/questions")[0] == 200


def test_a_grid_beyond_the_servers_limit_is_refused(server):
    status, found = server.request("POST", "/api/jobs", {"answers": server.worked_example(grid_size=100000)})
    assert status == 422 and found["field"] == "grid-size" and "1500" in found["error"]


def test_a_body_of_50_mb_is_refused_unread(server):
    with socket.create_connection((server.host, server.port), timeout=30) as s:
        s.sendall(b"POST /api/check HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                  b"Content-Length: 52428800\r\n\r\n")
        try:
            for _ in range(50):
                s.sendall(b" " * (1 << 20))
        except (BrokenPipeError, ConnectionResetError):
            pass
        answer = s.recv(4096)
    assert answer.startswith(b"HTTP/1.1 413")
    assert server.request("GET", "/api/questions")[0] == 200


def test_twenty_solves_at_once_are_queued_and_all_solved(server):
    answers = server.worked_example(grid_size=100)
    ids, lock = [], threading.Lock()

    def submit():
        status, job = server.request("POST", "/api/jobs", {"answers": answers, "kind": "converged"})
        with lock:
            ids.append((status, job))

    threads = [threading.Thread(target=submit) for _ in range(20)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert [status for status, _ in ids] == [202] * 20
    results = [server.wait(job["id"], 300)["result"] for _, job in ids]
    assert len({(r["C_pF"], r["F_Hz"]) for r in results}) == 1


def test_a_client_gone_mid_request_or_mid_solve_leaves_the_server_serving(server):
    # Gone in the middle of its body.
    with socket.create_connection((server.host, server.port), timeout=10) as s:
        s.sendall(b"POST /api/jobs HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n{\"answers\": {")
    # Gone after asking for a solve: the solve goes on and can be fetched.
    body = json.dumps({"answers": server.worked_example(grid_size=GRID)}).encode()
    with socket.create_connection((server.host, server.port), timeout=10) as s:
        s.sendall(b"POST /api/jobs HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    assert server.request("GET", "/api/questions")[0] == 200
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        jobs = server.request("GET", "/api/jobs")[1]["jobs"]
        if jobs and jobs[-1]["state"] not in ("queued", "running"):
            break
        time.sleep(0.1)
    assert jobs[-1]["state"] == "done"


def test_a_folder_is_loaded_and_saved_into_with_its_comments_kept(tmp_path):
    folder = tmp_path / "coil"
    folder.mkdir()
    original = WORKED_EXAMPLE.read_bytes()
    (folder / "input.txt").write_bytes(original)
    server = WebServer(tmp_path, str(folder))
    try:
        table = server.questions()
        assert table["folder"] and table["folder_answers"] == server.worked_example()
        status, saved = server.request("POST", "/api/folder",
                                       {"answers": server.worked_example(terminal_height=40)})
        assert status == 200, saved
        old, new = original.splitlines(), (folder / "input.txt").read_bytes().splitlines()
        assert [i for i, (a, b) in enumerate(zip(old, new)) if a != b] == [19] and new[19] == b"40"
        assert len(old) == len(new)
        # A bare coil asks other questions: the plain file, which the program reads as the page sent it.
        bare = {k: v for k, v in server.worked_example(coil=1).items() if not k.startswith("terminal")}
        status, saved = server.request("POST", "/api/folder", {"answers": bare})
        assert status == 200 and (folder / "input.txt").read_text() == saved["input"]
        assert server.request("POST", "/api/input", {"text": saved["input"]})[1]["answers"]["coil"] == 1
        status, refused = server.request("POST", "/api/folder", {"answers": bare | {"walls": 1}})
        assert status == 422 and refused["field"] == "walls"
        assert (folder / "input.txt").read_text() == saved["input"]
    finally:
        server.close()
