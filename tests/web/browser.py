"""Headless Chromium for the web page's tests and benchmark, driven through selenium.

The browser gets a fresh profile and HOME inside the build tree, resolves no host name but
loopback (so the page cannot reach any server), and logs the console and every network
request so that the tests can check both.
"""
import json
import os
import pathlib
import signal
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def chromium_binary():
    # The real binary, not Debian's wrapper script, which adds flags from /etc/chromium.d.
    for path in ("/usr/lib/chromium/chromium", "/usr/bin/chromium"):
        if os.path.exists(path):
            return path
    raise SystemExit("chromium is not installed (scripts/install-deps installs it)")


def start(work_dir, downloads=None, width=1000, height=900, extra_arguments=(), profile=None):
    """A fresh browser; profile names a profile folder to use again (by default a new one)."""
    work_dir = pathlib.Path(work_dir)
    work_dir.mkdir(parents=True, exist_ok=True)
    home = work_dir / "home"
    home.mkdir(exist_ok=True)
    os.environ["HOME"] = str(home)
    profile = profile or tempfile.mkdtemp(prefix="profile-", dir=work_dir)

    options = webdriver.ChromeOptions()
    options.binary_location = chromium_binary()
    for argument in [
        "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-default-apps",
        "--disable-extensions", "--no-default-browser-check", "--disable-dev-shm-usage",
        f"--user-data-dir={profile}", f"--window-size={width},{height}",
        "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost",
        *extra_arguments,
    ]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root otherwise
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    if downloads:
        options.add_experimental_option("prefs", {
            "download.default_directory": str(downloads),
            "download.prompt_for_download": False,
        })
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(120)
    if downloads:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": str(downloads)})
    return driver


def console_errors(driver):
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def requests(driver):
    """Every request the page asked for since the last call, as {url: reason it was blocked,
    or None when the browser let it go}."""
    asked, blocked = {}, {}
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        params = message["params"]
        if message["method"] == "Network.requestWillBeSent":
            asked[params["requestId"]] = params["request"]["url"]
        elif message["method"] == "Network.loadingFailed" and params.get("blockedReason"):
            blocked[params["requestId"]] = params["blockedReason"]
    return {url: blocked.get(request) for request, url in asked.items()}


def watchdog(seconds):
    """Ends the process if it is still running after seconds: no wait can hang the build."""
    def expire(*_):
        os.write(2, f"watchdog: still running after {seconds} s, giving up\n".encode())
        os._exit(3)
    signal.signal(signal.SIGALRM, expire)
    signal.alarm(seconds)
