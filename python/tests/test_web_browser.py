"""The page in a real browser: Debian's chromium, headless, driven by selenium through chromium-driver."""

import json
import os
import shutil
import subprocess
import tempfile

import pytest

from conftest import REAL, WORKED_EXAMPLE
from web_fixture import WebServer

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

GRID = 200
HERE = os.path.dirname(os.path.abspath(__file__))


def chromium(profile, width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 f"--window-size={width},{height}"):
        options.add_argument(flag)
    # Chromium refuses to start its sandbox as root; only then is it left out.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


@pytest.fixture
def page(tmp_path):
    server = WebServer(tmp_path, "--grid-limit", "1000")
    profile = tempfile.mkdtemp(prefix="tcfreq-web-chromium-")
    browser = chromium(profile, 1400, 1000)
    try:
        browser.get(server.url + "/")
        yield browser
    finally:
        browser.quit()
        server.close()
        shutil.rmtree(profile, ignore_errors=True)


def terminal_rows(browser):
    # Read in one go: the page redraws while the test looks.
    return sorted(browser.execute_script(
        "return [...document.querySelectorAll('#drawing g[data-kind=\"terminals\"] rect')]"
        ".map((r) => +r.dataset.y)"))


def refusal_at(browser, name):
    return browser.execute_script(f"return document.querySelector('#field-{name} .refusal')?.textContent")


def converged_f(tmp_path):
    folder = tmp_path / "console"
    folder.mkdir()
    (folder / "input.txt").write_text(WORKED_EXAMPLE.read_text().replace("\n500\n", f"\n{GRID}\n", 1))
    subprocess.run([REAL, "--converged", "--summary", "summary.json", "--no-wait"], cwd=folder, check=True,
                   stdin=subprocess.DEVNULL, capture_output=True)
    return json.loads((folder / "summary.json").read_text())["F_Hz"]


def test_the_page_draws_the_coil_as_answered_and_solves_it(page, tmp_path):
    wait = WebDriverWait(page, 60)
    page.find_element(By.ID, "load-example").click()
    wait.until(lambda b: terminal_rows(b))
    grid = page.find_element(By.NAME, "grid-size")
    grid.clear()
    grid.send_keys(str(GRID))
    wait.until(lambda b: b.find_element(By.ID, "drawing").get_attribute("data-wall") == "133")
    before = terminal_rows(page)

    height = page.find_element(By.NAME, "terminal-height")
    height.clear()
    height.send_keys("40")
    wait.until(lambda b: terminal_rows(b) and terminal_rows(b) != before)
    # 8 inches higher at 0.45 inches a cell.
    assert max(terminal_rows(page)) - max(before) in (17, 18)

    height.clear()
    height.send_keys("32")
    wait.until(lambda b: terminal_rows(b) == before)
    assert Select(page.find_element(By.ID, "kind")).first_selected_option.get_attribute("value") == "converged"
    page.find_element(By.ID, "solve").click()
    wait.until(lambda b: b.find_element(By.ID, "result-F").text)
    assert float(page.find_element(By.ID, "result-F").text) == converged_f(tmp_path)
    assert float(page.find_element(By.ID, "result-C").text) > 0
    assert len(page.find_elements(By.CSS_SELECTOR, "#solves tbody tr")) == 1
    page.save_screenshot(str(tmp_path / "page.png"))


def test_a_refused_answer_is_marked_at_its_field_and_nothing_is_solved(page):
    wait = WebDriverWait(page, 60)
    wait.until(lambda b: terminal_rows(b))
    walls = page.find_element(By.NAME, "walls")
    walls.clear()
    walls.send_keys("30")
    # While the field is empty for a moment the page may say so; then the program's words.
    wait.until(lambda b: refusal_at(b, "walls") == "The walls are too close to the coil!")
    assert not page.find_element(By.ID, "solve").is_enabled()
    # A phone's screen: the drawing first, the form beneath it, nothing wider than the screen.
    page.set_window_size(390, 844)
    width = page.execute_script("return document.documentElement.scrollWidth")
    assert width <= page.execute_script("return window.innerWidth")
