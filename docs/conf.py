# Sphinx configuration of the libfentracosmology documentation.
#   scripts/build-docs.sh        builds it into build/docs (HTML) and runs every example
import os
import re
import sys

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
    "numpydoc",
    "breathe",
]

source_suffix = {".md": "markdown"}
exclude_patterns = ["_build"]
myst_heading_anchors = 3
myst_enable_extensions = ["dollarmath"]

# Docstrings are numpydoc style; only the sections they have are shown.
numpydoc_show_class_members = False
autodoc_member_order = "bysource"

# Doxygen's XML of the public headers, written by scripts/build-docs.sh.
breathe_projects = {"fentracosmology": os.environ.get(
    "FENTRA_DOCS_DOXYGEN_XML", os.path.join(root, "build/docs-doxygen/xml"))}
breathe_default_project = "fentracosmology"
breathe_default_members = ()

html_theme = "alabaster"
html_static_path = []
html_title = "libfentracosmology"


# The module's docstrings write absolute values as |x|, which reStructuredText would read
# as a substitution: show them as written.
def _absolute_values_as_text(app, what, name, obj, options, lines):
    lines[:] = [re.sub(r"\|([\w.+-]+)\|", r"\\|\1\\|", line) for line in lines]


def setup(app):
    app.connect("autodoc-process-docstring", _absolute_values_as_text, priority=400)
