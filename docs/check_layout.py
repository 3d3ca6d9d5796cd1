#!/usr/bin/python3
"""Checks the built documentation site (build/docs) as laid out by a real browser.

    docs/check_layout.py [SITE]

Loads every page of the site in headless Chromium at 1280 px width and fails on:
- a code block whose lines are wider than its box with nothing to scroll them, or whose
  box (or the box that scrolls it) reaches past the text column;
- the sidebar's title broken over lines or cut off;
- a plot that is not as wide as the text column;
- a formula that MathJax left as its TeX source;
- a search (SEARCHES) that lists an API entry before the first page, unless the entry's
  own name is a word of the query.

One browser process measures every page: a local HTTP server serves the site and a harness
page (docs/layout/harness.html) that loads each page into a frame of the window's width,
measures it there (docs/layout/measure.js; the search page: docs/layout/search.js) and
posts the problems back. Small pages made to break as marked (FIXTURES, SEARCH_FIXTURES)
are measured first, in the same run; the check fails if they do not. CHROMIUM names the
browser (default: chromium, Debian's package). Exit status 0 when all holds, 1 with one
line per problem, 2 when the browser could not measure.
"""

import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layout")
WIDTH, HEIGHT = 1280, 900
# Served beside the site under a name no page of it can have (Sphinx writes none with a dot).
PREFIX = "/.layout-check/"
# Words a reader searches for, whose results must list pages first.
SEARCHES = ["distance", "growth"]
# Every page of the site loads in well under a second here; this bounds a hung browser.
RUN_TIMEOUT_S = 300

# The small pages of the checker's own check: the structure of the theme's pages with one
# fault each (a replacement in GOOD), and the kinds of problem each must give.
PLOT = "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='40' height='10'/%3E"
WIDE_LINE = "mpiexec -n 4 fentra-catalogue in.h5 out.h5 " + "--quantities comoving " * 20
GOOD = """<!DOCTYPE html><html><head><meta charset="utf-8">
<script src="/_static/mathjax/MathJax.js?config=TeX-AMS_CHTML"></script><style>
body { margin: 0; font: 16px sans-serif; }
.wy-side-nav-search { position: absolute; left: 0; width: 300px; }
[role="main"] { margin-left: 320px; width: 600px; padding: 0 20px; }
.highlight { overflow-x: auto; } pre { margin: 0; }
img { width: 100%; }
</style></head><body>
<div class="wy-side-nav-search"><a href="#">libfentracosmology</a></div>
<div role="main">
<div class="highlight"><pre>{code}</pre></div>
<p>A formula: <span class="math">\\(\\sqrt{a}\\)</span></p>
<img src="{plot}">
</div></body></html>""".replace("{code}", WIDE_LINE).replace("{plot}", PLOT)
FIXTURES = [
    ("good", GOOD, []),
    ("lines-spill", GOOD.replace(".highlight { overflow-x: auto; }", ""), ["code past column"]),
    ("lines-hidden", GOOD.replace("overflow-x: auto", "overflow-x: hidden"), ["code cut off"]),
    ("box-past-column", GOOD.replace(".highlight {", ".highlight { width: 150%;"),
     ["code past column"]),
    ("title-broken", GOOD.replace("width: 300px;", "width: 120px; word-break: break-all;"),
     ["title broken"]),
    ("title-cut", GOOD.replace("width: 300px;", "width: 120px; overflow: hidden;"
                               " white-space: nowrap;"), ["title broken"]),
    ("plot-narrow", GOOD.replace("img { width: 100%; }", "img { width: 55%; }"),
     ["plot narrow"]),
    ("math-skipped", GOOD.replace("<body>", '<body class="tex2jax_ignore">'), ["math raw"]),
    ("no-column", GOOD.replace('role="main"', 'role="none"'), ["page missing"]),
]
# Search fixtures: the results' list of the search page, searched for "distance".
ENTRY = '<li><a href="#">{}</a><span> (C++ function, in C++ API)</span></li>'
PAGE = '<li><a href="#">{}</a><p class="context">distance</p></li>'
RESULTS = ('<!DOCTYPE html><html><body><div id="search-results"><h2>Search Results</h2>'
           '<ul class="search">{}</ul></div></body></html>')
SEARCH_FIXTURES = [
    ("search-pages-first", RESULTS.format(PAGE.format("Accuracy") + ENTRY.format("f::z")), []),
    ("search-entry-first", RESULTS.format(ENTRY.format("table_distances") +
                                          PAGE.format("Accuracy")), ["search order"]),
    ("search-named-entry-first", RESULTS.format(ENTRY.format("cosmology::distance") +
                                                PAGE.format("Accuracy")), []),
    ("search-no-page", RESULTS.format(ENTRY.format("f::distance")), ["search order"]),
]
FIXTURE_QUERY = "?q=distance"


def fixtures():
    """(address, page, the kinds of problem it must give) of every fixture."""
    return ([(f"{PREFIX}fixture/{name}.html", page, kinds) for name, page, kinds in FIXTURES] +
            [(f"{PREFIX}fixture/{name}.html{FIXTURE_QUERY}", page, kinds)
             for name, page, kinds in SEARCH_FIXTURES])


def site_pages(site):
    """The address of every HTML page of the site, its own folders (_static, ...) aside,
    and of the search page for each of SEARCHES."""
    pages = []
    for folder, folders, files in os.walk(site):
        folders[:] = sorted(f for f in folders if not f.startswith(("_", ".")))
        pages += ["/" + os.path.relpath(os.path.join(folder, f), site).replace(os.sep, "/")
                  for f in sorted(files) if f.endswith(".html")]
    return pages + [f"/search.html?q={word}" for word in SEARCHES]


class Collector:
    """What the harness posts: each page's measurement, and when it has done."""

    def __init__(self, pages, fixtures):
        self.pages, self.fixtures = pages, fixtures
        self.results, self.error = {}, None
        self.done = threading.Event()


def handler(site, collector):
    fixtures = {address.split("?")[0]: page for address, page, _ in collector.fixtures}
    harness_files = {PREFIX + name for name in ("harness.html", "measure.js", "search.js")}

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=site, **kwargs)

        def log_message(self, *args):
            pass

        def send_text(self, body, kind):
            data = body.encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            path = self.path.split("?")[0]
            if path in fixtures:
                return self.send_text(fixtures[path], "text/html")
            if path == PREFIX + "pages.json":
                addresses = [address for address, _, _ in collector.fixtures]
                return self.send_text(json.dumps(addresses + collector.pages),
                                      "application/json")
            if path in harness_files:
                with open(os.path.join(HARNESS, path[len(PREFIX):]), encoding="utf-8") as f:
                    kind = "text/html" if path.endswith(".html") else "text/javascript"
                    return self.send_text(f.read(), kind)
            return super().do_GET()

        def do_POST(self):
            body = json.loads(self.rfile.read(int(self.headers["Content-Length"])) or b"{}")
            if self.path == PREFIX + "result":
                collector.results[body["page"]] = body
            elif self.path == PREFIX + "done":
                collector.error = body.get("error")
                collector.done.set()
            self.send_text("", "text/plain")

    return Handler


def browser_command(address, profile):
    browser = os.environ.get("CHROMIUM", "chromium")
    if shutil.which(browser) is None:
        print(f"check_layout: no {browser}: install Debian's chromium "
              f"(scripts/install-deps.sh) or name a browser in CHROMIUM", file=sys.stderr)
        sys.exit(2)
    # No sandbox: the browser loads only this site from this machine, and CI runs as root,
    # where Chromium starts only without one. Shared memory in the temporary folder: a
    # container's /dev/shm can be too small for the renderer.
    return [browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--disable-extensions", "--disable-dev-shm-usage", "--mute-audio",
            f"--user-data-dir={profile}", f"--window-size={WIDTH},{HEIGHT}", address]


def measure(site, fixtures):
    """Runs the browser over the fixtures and the site's pages; {page: result}."""
    collector = Collector(site_pages(site), fixtures)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler(site, collector))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address = f"http://127.0.0.1:{server.server_address[1]}{PREFIX}harness.html"
    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryFile("w+") as log:
        browser = subprocess.Popen(browser_command(address, profile), stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        try:
            finished = wait(collector, browser)
        finally:
            stop(browser)
            server.shutdown()
        if not finished or collector.error:
            log.seek(0)
            sys.stderr.write(log.read()[-4000:])
            reason = collector.error or (f"the browser exited ({browser.returncode})"
                                         if browser.returncode else "it timed out")
            print(f"check_layout: the browser measured {len(collector.results)} of "
                  f"{len(collector.pages) + len(fixtures)} pages: {reason}")
            sys.exit(2)
    return collector


def wait(collector, browser):
    """True once the harness is done; False if the browser exits or the run times out."""
    for _ in range(RUN_TIMEOUT_S * 10):
        if collector.done.wait(0.1):
            return True
        if browser.poll() is not None:
            return collector.done.is_set()
    return False


def stop(browser):
    """Ends the browser this check started, with the processes it started itself."""
    if browser.poll() is None:
        os.killpg(browser.pid, 15)
        try:
            browser.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(browser.pid, 9)
            browser.wait()


def check_fixtures(collector):
    """The problems' kinds on each fixture page against the ones it was made to give."""
    wrong = []
    for address, _, expected in collector.fixtures:
        result = collector.results.get(address, {"problems": []})
        kinds = sorted(p["kind"] for p in result["problems"])
        if kinds != sorted(expected):
            wrong.append(f"{address}: {kinds or 'no problem'} where {expected or 'none'} "
                         f"was expected")
    return wrong


def main(site):
    collector = measure(site, fixtures())
    wrong = check_fixtures(collector)
    if wrong:
        sys.exit("check_layout: the checker's own check failed: " + "; ".join(wrong))
    problems, counts = [], {"code": 0, "plots": 0, "math": 0, "searches": 0}
    for page in collector.pages:
        result = collector.results.get(page)
        if result is None:
            problems.append(f"{page}: not measured")
            continue
        problems += [f"{page}: {p['kind']}: {p['what']}" for p in result["problems"]]
        for key in counts:
            counts[key] += result["counts"].get(key, 0)
    for problem in problems:
        print(f"check_layout: {problem}")
    print(f"check_layout: {len(collector.pages) - counts['searches']} pages at {WIDTH} px "
          f"({counts['code']} code blocks, {counts['plots']} plots, {counts['math']} "
          f"formulas), {counts['searches']} searches and {len(collector.fixtures)} pages "
          f"made to break measured, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1]) if len(sys.argv) > 1
                  else os.path.join(ROOT, "build", "docs")))
