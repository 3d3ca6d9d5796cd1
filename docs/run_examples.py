#!/usr/bin/python3
"""Runs every code example of README.md and docs/*.md, so that one that stops working fails.

    /usr/bin/python3 docs/run_examples.py [--verbose] [FILE.md ...]

Each document's examples run in order, in a fresh folder that holds links to the
repository's top-level entries (so `build/mpich/...` and `scripts/...` resolve there) and
with HOME pointing into it. Before the first document the MPICH and the Open MPI builds
(build/mpich, build/openmpi) are installed side by side under ~/fentra, and the environment
is that of a user who has followed the getting-started page: ~/fentra/bin on PATH, the
pkg-config modules and the Python package found there.

A fenced block is handled by its language:
  sh       run with bash -e (a failing command fails the example)
  pycon    Python doctest: ">>>" lines run and their printed output is compared; the
           blocks of one document share one Python process, as one doctest file
  python   run with /usr/bin/python3; ```python NAME.py writes it as that file instead
  cpp      ```cpp NAME.cpp writes the file NAME.cpp, for a later sh block to build
  cmake    ```cmake DIR/CMakeLists.txt writes that file
  text     output or a listing, not run (nor are a block without a language and MyST
           directives such as {eval-rst})
A line "<!-- example: not run: REASON -->" just before a block skips it (reported).
Any other language fails, so that no example is left out by mistake. Every run first
checks the runner itself on a page of examples that must pass and fail as marked. Without FILE
arguments the examples in the Python module's docstrings (shown on the Python page) and
those of the public headers' comments (\\code{.cpp} blocks, shown on the C++ page; each
the body of a program of its own, run on two ranks) run too.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
PYTHON = "/usr/bin/python3"
TIMEOUT_SECONDS = 300
FENCE = re.compile(r"^(?P<indent> *)```(?P<lang>[^\s`]*)[ ]*(?P<name>[^\s`]*)[^\n]*\n"
                   r"(?P<body>.*?)^(?P=indent)```[ ]*$",
                   re.S | re.M)
SKIP = re.compile(r"<!-- example: not run: (?P<reason>[^>]+?) -->\s*$")
NOT_RUN = {"text", ""}


def blocks(path):
    """(line, language, file name or "", body, skip reason or None) of every fenced block."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for m in FENCE.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        before = text[:m.start()].rstrip("\n").rsplit("\n", 1)[-1]
        skip = SKIP.search(before)
        body = "".join(l[len(m.group("indent")):] + "\n" for l in m.group("body").splitlines())
        yield line, m.group("lang"), m.group("name"), body, skip.group("reason") if skip else None


def file_name(name):
    """The name of a file an example writes, if it is one relative to the example's folder."""
    if re.fullmatch(r"[\w./-]+", name) and not name.startswith("/") and ".." not in name:
        return name
    return None


def write_file(folder, name, body):
    path = os.path.join(folder, name)
    # The folder's links lead into the repository: an example never writes through them.
    expected = os.path.normpath(os.path.join(os.path.realpath(folder), os.path.dirname(name)))
    if os.path.realpath(os.path.dirname(path)) != expected:
        raise RuntimeError(f"an example's file {name} would land inside the repository")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(body)


def run(command, folder, env, stdin=None):
    try:
        done = subprocess.run(command, cwd=folder, env=env, input=stdin, text=True,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired as timeout:
        return False, (timeout.stdout or "") + f"\n(stopped after {TIMEOUT_SECONDS} s)"
    return done.returncode == 0, done.stdout + f"(exit status {done.returncode})"


# One Python process per document runs its pycon blocks one after another, with shared
# names, as one doctest file would: a block may use what an earlier one defined.
DOCTEST_SESSION = r"""
import doctest, sys
names = {}
runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
parser = doctest.DocTestParser()
while True:
    size = sys.stdin.readline()
    if not size:
        break
    text = sys.stdin.read(int(size))
    report = []
    test = parser.get_doctest(text, names, "example", None, 0)
    failures = runner.run(test, out=report.append, clear_globs=False).failed
    names = test.globs  # a doctest runs in a copy of the names it is given
    sys.stdout.write("".join(report) + "\0%d\n" % failures)
    sys.stdout.flush()
"""


class DoctestSession:
    def __init__(self, folder, env):
        self.process = subprocess.Popen([PYTHON, "-c", DOCTEST_SESSION], cwd=folder, env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)

    def run(self, body):
        self.process.stdin.write(f"{len(body)}\n{body}")
        self.process.stdin.flush()
        output = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                return False, "".join(output) + "(the Python session ended)"
            if line.startswith("\0"):
                return int(line[1:]) == 0, "".join(output)
            output.append(line)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=TIMEOUT_SECONDS)


def run_block(lang, name, body, folder, env, session):
    """(ok, output) of one block; output None when the block only wrote a file."""
    if lang == "sh":
        return run(["bash", "-e", "-o", "pipefail", "-c", body], folder, env)
    if lang == "pycon":
        return session.run(body)
    if lang == "python":
        if name:
            write_file(folder, file_name(name), body)
            return True, None
        return run([PYTHON, "-"], folder, env, stdin=body)
    if lang in ("cpp", "cmake"):
        if not file_name(name):
            return False, f"a {lang} example names its file after the language"
        write_file(folder, file_name(name), body)
        return True, None
    return False, f"no way to run a block of language '{lang}' (use text for listings)"


def environment(home):
    env = dict(os.environ)
    prefix = os.path.join(home, "fentra")
    env["HOME"] = home
    env["PATH"] = os.path.join(prefix, "bin") + os.pathsep + env.get("PATH", "")
    env["PKG_CONFIG_PATH"] = os.path.join(prefix, "lib", "pkgconfig")
    env["PYTHONPATH"] = os.path.join(prefix, "lib", "python3", "dist-packages")
    # As the registered tests: Open MPI as root and on fewer cores than ranks.
    env["OMPI_ALLOW_RUN_AS_ROOT"] = "1"
    env["OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"] = "1"
    env["OMPI_MCA_rmaps_base_oversubscribe"] = "1"
    return env


def install(home):
    prefix = os.path.join(home, "fentra")
    for tree in ("build/mpich", "build/openmpi"):
        ok, output = run(["cmake", "--install", os.path.join(ROOT, tree), "--prefix", prefix],
                         ROOT, dict(os.environ))
        if not ok:
            sys.exit(f"run_examples: cannot install {tree} (build it first):\n{output}")


def work_folder(base, index):
    folder = os.path.join(base, f"doc{index}")
    os.makedirs(folder)
    for entry in os.listdir(ROOT):
        if not entry.startswith("."):
            os.symlink(os.path.join(ROOT, entry), os.path.join(folder, entry))
    return folder


# A page whose examples must come out as marked: the runner itself must see failures.
SELF_TEST_PAGE = """
```sh
test "$(echo ok)" = ok
```
```sh
false
```
```pycon
>>> value = 6 * 7
>>> value
42
```
```pycon
>>> value + 1
42
```
```python
raise SystemExit(3)
```
```fortran
print *, 'no runner for this'
```
<!-- example: not run: a skipped example -->
```sh
false
```
```text
not run
```
"""
SELF_TEST_EXPECTED = [True, False, True, False, False, False]


def self_test():
    """Runs SELF_TEST_PAGE and checks that each example passes or fails as it should."""
    base = tempfile.mkdtemp(prefix="fentra-examples-check-")
    try:
        page = os.path.join(base, "page.md")
        with open(page, "w", encoding="utf-8") as f:
            f.write(SELF_TEST_PAGE)
        env = environment(os.path.join(base, "home"))
        session = DoctestSession(base, env)
        outcomes = [run_block(lang, name, body, base, env, session)[0]
                    for _, lang, name, body, skip in blocks(page)
                    if not skip and lang not in NOT_RUN]
        session.close()
    finally:
        shutil.rmtree(base, ignore_errors=True)
    if outcomes != SELF_TEST_EXPECTED:
        sys.exit(f"run_examples: the runner's own check failed: {outcomes} "
                 f"instead of {SELF_TEST_EXPECTED}")


# The C++ reference shows the examples of the public headers' comments (\code{.cpp}
# blocks): each one runs as the body of a program of its own, with n = 100, on two ranks.
HEADER_CODE = re.compile(r"^// \\code\{\.cpp\}\n(?P<body>(?://.*\n)*?)// \\endcode$", re.M)
HEADER_PROGRAM = """#include <mpi.h>
#include <fentracosmology.h>
int main(int argc, char** argv) {{
  MPI_Init(&argc, &argv);
  {{
    const int n = 100;
    (void)n;
{body}  }}
  MPI_Finalize();
  return 0;
}}
"""


def header_examples():
    """(header, line, program) of every example in the headers the C++ reference shows."""
    with open(os.path.join(ROOT, "docs", "Doxyfile"), encoding="utf-8") as f:
        doxyfile = f.read().replace("\\\n", " ")
    inputs = re.search(r"^INPUT\s*=(.*)$", doxyfile, re.M).group(1).split()
    for header in inputs:
        with open(os.path.join(ROOT, header), encoding="utf-8") as f:
            text = f.read()
        for m in HEADER_CODE.finditer(text):
            body = "".join("    " + l[3:] + "\n" for l in m.group("body").splitlines())
            yield header, text.count("\n", 0, m.start()) + 1, HEADER_PROGRAM.format(body=body)


def run_header_example(folder, env, program):
    with open(os.path.join(folder, "example.cpp"), "w", encoding="utf-8") as f:
        f.write(program)
    return run(["bash", "-e", "-o", "pipefail", "-c",
                "mpicxx.mpich example.cpp -o example $(pkg-config --cflags --libs "
                "fentracosmology-mpich) && mpiexec.mpich -n 2 ./example"], folder, env)


# The module's docstring and those of every name it exports, wherever it is defined.
DOCSTRING_EXAMPLES = """
import doctest, inspect, sys, fentracosmology as fc
finder = doctest.DocTestFinder()
runner = doctest.DocTestRunner()
tests = [doctest.DocTestParser().get_doctest(fc.__doc__, {}, "fentracosmology", None, 0)]
for name in fc.__all__:
    value = getattr(fc, name)
    if inspect.isclass(value) or inspect.isfunction(value):
        tests += finder.find(value, "fentracosmology." + name, module=False, globs=dict(vars(fc)))
    if inspect.isclass(value):  # what it inherits, which the finder does not visit
        for base in inspect.getmro(value)[1:-1]:
            tests += finder.find(base, "fentracosmology." + name, module=False,
                                 globs=dict(vars(fc)))
for test in tests:
    runner.run(test)
sys.exit(1 if runner.summarize(verbose=False).failed else 0)
"""


def main(paths, verbose):
    explicit_paths = bool(paths)
    paths = paths or [os.path.join(ROOT, "README.md")] + sorted(
        os.path.join(ROOT, "docs", n) for n in os.listdir(os.path.join(ROOT, "docs"))
        if n.endswith(".md"))
    base = tempfile.mkdtemp(prefix="fentra-examples-")
    failures = ran = skipped = 0
    try:
        home = os.path.join(base, "home")
        os.makedirs(home)
        install(home)
        env = environment(home)
        for index, path in enumerate(paths):
            folder = work_folder(base, index)
            shown = os.path.relpath(path, ROOT)
            session = DoctestSession(folder, env)
            for line, lang, name, body, skip in blocks(path):
                if lang in NOT_RUN or lang.startswith("{"):
                    continue
                if skip:
                    skipped += 1
                    print(f"skip {shown}:{line} ({skip})")
                    continue
                ok, output = run_block(lang, name, body, folder, env, session)
                if output is None:
                    continue
                ran += 1
                print(f"{'ok  ' if ok else 'FAIL'} {shown}:{line} ({lang})", flush=True)
                if not ok:
                    failures += 1
                if not ok or verbose:
                    print("  " + output.replace("\n", "\n  "), flush=True)
            session.close()
        # The API pages show the module's docstrings and the headers' comments: their
        # examples run too.
        if not explicit_paths:
            folder = work_folder(base, len(paths))
            for header, line, program in header_examples():
                ok, output = run_header_example(folder, env, program)
                ran += 1
                failures += not ok
                print(f"{'ok  ' if ok else 'FAIL'} {header}:{line} (cpp)", flush=True)
                if not ok or verbose:
                    print("  " + output.replace("\n", "\n  "), flush=True)
            ok, output = run([PYTHON, "-c", DOCSTRING_EXAMPLES], base, env)
            ran += 1
            failures += not ok
            print(f"{'ok  ' if ok else 'FAIL'} docstrings of fentracosmology (pycon)", flush=True)
            if not ok or verbose:
                print("  " + output.replace("\n", "\n  "), flush=True)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print(f"run_examples: {ran} examples run, {failures} failed, {skipped} not run")
    return 1 if failures else 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 2)[2],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--verbose", action="store_true", help="show every example's output")
    parser.add_argument("--self-test", action="store_true",
                        help="only check that the runner tells passing examples from failing ones")
    parser.add_argument("files", nargs="*", help="Markdown files (default: README.md, docs/*.md)")
    options = parser.parse_args()
    self_test()
    if options.self_test:
        sys.exit(0)
    sys.exit(main([os.path.abspath(p) for p in options.files], options.verbose))
