# Sphinx configuration of the libfentracosmology documentation.
#   scripts/build-docs.sh        builds it into build/docs (HTML) and runs every example
import os
import re
import shutil
import sys

from sphinx.domains.cpp import CPPDomain

root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
# The Python API pages import the package from the Open MPI build tree (or an installed
# copy on PYTHONPATH); FENTRA_DOCS_PYTHON names another folder that holds it.
sys.path.insert(0, os.environ.get("FENTRA_DOCS_PYTHON", os.path.join(root, "build/openmpi/python")))

project = "libfentracosmology"
author = "the libfentracosmology developers"
copyright = "the libfentracosmology developers"

extensions = [
    "myst_parser",
    "sphinx.ext.autodoc",
    "sphinx.ext.mathjax",
    "numpydoc",
    "breathe",
]

source_suffix = {".md": "markdown"}
exclude_patterns = ["_build"]
myst_heading_anchors = 3
myst_enable_extensions = ["dollarmath", "amsmath"]

# Docstrings are numpydoc style; only the sections they have are shown.
numpydoc_show_class_members = False
autodoc_member_order = "bysource"

# Doxygen's XML of the public headers, written by scripts/build-docs.sh.
breathe_projects = {"fentracosmology": os.environ.get(
    "FENTRA_DOCS_DOXYGEN_XML", os.path.join(root, "build/docs-doxygen/xml"))}
breathe_default_project = "fentracosmology"
breathe_default_members = ()

html_theme = "sphinx_rtd_theme"
html_theme_options = {"navigation_depth": 3}
html_static_path = ["_static"]
html_css_files = ["wide.css"]
html_title = "libfentracosmology"
# Search: pages first, then API entries (docs/search_scorer.js); function and template
# parameters are described in their function's entry and are not entries of the index.
html_search_scorer = os.path.join(root, "docs", "search_scorer.js")
UNINDEXED_CPP_OBJECTS = ("functionParam", "templateParam")

# Math: Debian's MathJax 2 (libjs-mathjax), copied into the site's _static/mathjax so that
# the pages render formulas with no network. Only what the TeX input and the CommonHTML
# output load (with the fast preview the configuration starts) is copied: about 1.6 MB of
# its 54 MB.
MATHJAX_SOURCE = os.environ.get("FENTRA_DOCS_MATHJAX", "/usr/share/javascript/mathjax")
MATHJAX_PARTS = ("MathJax.js", "config/TeX-AMS_CHTML.js", "extensions", "jax/input/TeX",
                 "jax/element", "jax/output/CommonHTML", "jax/output/PreviewHTML",
                 "fonts/HTML-CSS/TeX/woff", "localization/en")
mathjax_path = "mathjax/MathJax.js?config=TeX-AMS_CHTML"
# MyST marks its pages' sections to be skipped and their formulas (class "math") to be
# typeset, but says so in MathJax 3's terms only; MathJax 2 is told here, or it typesets
# none of them.
MATHJAX_TYPESET_CLASSES = "tex2jax_process|mathjax_process|math|output_area"
mathjax2_config = {"CommonHTML": {"linebreaks": {"automatic": False}},
                   "tex2jax": {"processClass": MATHJAX_TYPESET_CLASSES},
                   "messageStyle": "none"}


# The module's docstrings write absolute values as |x|, which reStructuredText would read
# as a substitution: show them as written.
def _absolute_values_as_text(app, what, name, obj, options, lines):
    lines[:] = [re.sub(r"\|([\w.+-]+)\|", r"\\|\1\\|", line) for line in lines]


def _copy_mathjax(app, exception):
    if exception is not None or app.builder.format != "html":
        return
    target = os.path.join(app.outdir, "_static", "mathjax")
    for part in MATHJAX_PARTS:
        source = os.path.join(MATHJAX_SOURCE, part)
        if not os.path.exists(source):
            raise RuntimeError(f"MathJax is missing {source}: install libjs-mathjax "
                               f"(scripts/install-deps.sh)")
        destination = os.path.join(target, part)
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        if os.path.isdir(source):
            shutil.copytree(source, destination, dirs_exist_ok=True)
        else:
            shutil.copyfile(source, destination)


class _CPPDomainWithoutParameterEntries(CPPDomain):
    """The C++ domain, with its parameters left out of the search index (priority -1)."""

    def get_objects(self):
        for name, display, kind, document, anchor, priority in super().get_objects():
            yield (name, display, kind, document, anchor,
                   -1 if kind in UNINDEXED_CPP_OBJECTS else priority)


def setup(app):
    app.add_domain(_CPPDomainWithoutParameterEntries, override=True)
    app.connect("autodoc-process-docstring", _absolute_values_as_text, priority=400)
    app.connect("build-finished", _copy_mathjax)
