#!/usr/bin/python3
"""Checks the built documentation site (build/docs) as a reader of its reference sees it.

    docs/check_site.py [SITE]

- every public Python function, method and property of fentracosmology (the names of its
  __all__, and the public members of the classes among them, found by importing the
  module) has an entry on the site; every function and method a Parameters section
  (when it takes arguments), a Returns section and an example with its output; every
  property and data name some text;
- every C++ entry of the reference (class, struct, function, variable, enumeration and
  their members) has some text, and every public name of the headers that Doxygen reads
  (its XML, FENTRA_DOCS_DOXYGEN_XML or build/docs-doxygen/xml) has an entry;
- every page loads MathJax from the site itself, and no script or style from elsewhere;
  every page that shows math has it; every file its configuration loads is in the site;
- every page links the stylesheet that lets wide code blocks scroll inside themselves.

Names a later change adds are checked the same way as soon as they are public. Exit
status 0 when all holds, 1 with one line per problem. A check of the checker itself, on
small pages that must pass and fail as marked, runs first.
"""

import glob
import html.parser
import inspect
import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
MODULE = "fentracosmology"
MATHJAX = "_static/mathjax/MathJax.js"
WIDE_CODE_STYLE = "_static/wide.css"
CPP_ENTRY = re.compile(r"^cpp (class|struct|function|member|var|enum|enumerator|type|"
                       r"union|macro)$")
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
        "source", "track", "wbr"}


class Node:
    def __init__(self, tag, attributes, parent):
        self.tag, self.attributes, self.parent = tag, dict(attributes), parent
        self.children = []  # Nodes and strings

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def walk(self):
        yield self
        for child in self.children:
            if isinstance(child, Node):
                yield from child.walk()

    def classes(self):
        return self.attributes.get("class", "").split()


class Tree(html.parser.HTMLParser):
    """The element tree of one page (enough HTML for Sphinx's output)."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = self.current = Node("document", {}, None)
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attributes):
        node = Node(tag, attributes, self.current)
        self.current.children.append(node)
        if tag not in VOID:
            self.current = node

    def handle_startendtag(self, tag, attributes):
        self.current.children.append(Node(tag, attributes, self.current))

    def handle_endtag(self, tag):
        node = self.current
        while node is not None and node.tag != tag:
            node = node.parent
        if node is not None and node.parent is not None:
            self.current = node.parent

    def handle_data(self, data):
        self.current.children.append(data)


def entries(root):
    """{id: (dt, dd)} of every described object (<dl><dt id=...><dd>) of a page."""
    found = {}
    for dl in root.walk():
        if dl.tag != "dl":
            continue
        items = [c for c in dl.children if isinstance(c, Node)]
        for dt, dd in zip(items, items[1:]):
            if dt.tag == "dt" and dd.tag == "dd" and "id" in dt.attributes:
                found[dt.attributes["id"]] = (dl, dt, dd)
    return found


def field_names(dd):
    """The names of the field lists directly in an entry (Parameters, Returns, ...)."""
    names = set()
    for child in dd.children:
        if isinstance(child, Node) and child.tag == "dl" and "field-list" in child.classes():
            names.update(" ".join(c.text().split()).rstrip(":") for c in child.children
                         if isinstance(c, Node) and c.tag == "dt")
    return names


def has_example_with_output(dd):
    """An example block: a prompt (>>>) and at least one line of output after it."""
    for node in dd.walk():
        if node.tag == "pre":
            kinds = [c.classes() for c in node.walk() if c.tag == "span"]
            if any("gp" in k for k in kinds) and any("go" in k for k in kinds):
                return True
    return False


def class_members(cls):
    """{name: attribute} of a class as its reader sees it: its own and those it inherits
    from its bases (object's aside), the nearest definition of each name."""
    members = {}
    for klass in reversed(inspect.getmro(cls)[:-1]):
        members.update(vars(klass))
    return members


def python_names(module):
    """(qualified name, kind, takes arguments) of every public name of the module."""
    names = []
    for name in module.__all__:
        value = getattr(module, name)
        qualified = f"{module.__name__}.{name}"
        if inspect.isclass(value):
            names.append((qualified, "class", True))
            for member, raw in class_members(value).items():
                if member.startswith("_"):
                    continue
                if isinstance(raw, property):
                    names.append((f"{qualified}.{member}", "property", False))
                elif isinstance(raw, (classmethod, staticmethod)) or inspect.isfunction(raw):
                    function = raw.__func__ if hasattr(raw, "__func__") else raw
                    parameters = list(inspect.signature(function).parameters)
                    if not isinstance(raw, staticmethod) and parameters:
                        parameters = parameters[1:]  # self or cls
                    names.append((f"{qualified}.{member}", "function", bool(parameters)))
        elif inspect.isfunction(value):
            names.append((qualified, "function", bool(inspect.signature(value).parameters)))
        else:
            names.append((qualified, "data", False))
    return names


def check_python(found, names):
    problems = []
    for qualified, kind, takes_arguments in names:
        if qualified not in found:
            problems.append(f"{qualified}: no entry on the site")
            continue
        _, _, dd = found[qualified]
        if not dd.text().strip():
            problems.append(f"{qualified}: an entry without text")
        if kind != "function":
            continue
        fields = field_names(dd)
        if takes_arguments and "Parameters" not in fields:
            problems.append(f"{qualified}: no Parameters section")
        if "Returns" not in fields and "Yields" not in fields:
            problems.append(f"{qualified}: no Returns section")
        if not has_example_with_output(dd):
            problems.append(f"{qualified}: no example with its output")
    return problems


def check_cpp(page, found):
    problems, count = [], 0
    for identifier, (dl, dt, dd) in found.items():
        if not CPP_ENTRY.match(" ".join(dl.classes())):
            continue
        count += 1
        own = "".join(c if isinstance(c, str) else c.text() for c in dd.children
                      if isinstance(c, str) or not (c.tag == "dl" or
                                                     "breathe-sectiondef" in c.classes()))
        if not own.strip():
            problems.append(f"{page}: C++ {' '.join(dt.text().split())}: no text")
    return problems, count


def check_page(page, root, site):
    problems = []
    scripts = [n.attributes.get("src", "") for n in root.walk() if n.tag == "script"]
    styles = [n.attributes.get("href", "") for n in root.walk()
              if n.tag == "link" and n.attributes.get("rel") == "stylesheet"]
    for address in scripts + styles:
        if re.match(r"^(?:[a-z]+:)?//", address):
            problems.append(f"{page}: loads {address} from elsewhere")
    depth = os.path.relpath(site, os.path.dirname(os.path.join(site, page)))
    mathjax = [s for s in scripts if os.path.normpath(
        os.path.join(depth, MATHJAX)) == os.path.normpath(s.split("?")[0])]
    shows_math = any("math" in n.classes() for n in root.walk())
    if not mathjax and shows_math:
        problems.append(f"{page}: shows math but does not load {MATHJAX} from the site")
    if not any(os.path.normpath(s.split("?")[0]).endswith(os.path.normpath(WIDE_CODE_STYLE))
               for s in styles):
        problems.append(f"{page}: does not link {WIDE_CODE_STYLE}")
    return problems


def check_mathjax_files(folder):
    """Every file the copied MathJax configurations name ([MathJax]/...) is in the copy."""
    problems = []
    configurations = os.path.join(folder, "config")
    names = sorted(os.listdir(configurations)) if os.path.isdir(configurations) else []
    if not names:
        return [f"{folder}: no MathJax configuration"]
    for name in names:
        with open(os.path.join(configurations, name), encoding="utf-8", errors="replace") as f:
            wanted = set(re.findall(r"\[MathJax\]/([\w./-]+\.js)", f.read()))
        problems += [f"MathJax's {name} loads {w}, which the site lacks" for w in sorted(wanted)
                     if not os.path.isfile(os.path.join(folder, w))]
    return problems


DOXYGEN_XML = os.environ.get("FENTRA_DOCS_DOXYGEN_XML",
                             os.path.join(ROOT, "build", "docs-doxygen", "xml"))
DOXYGEN_MEMBERS = {"function", "variable", "enum", "typedef", "define"}


def doxygen_names(documents):
    """The qualified name of every public class, struct, namespace member and class member
    (enumerators included) of Doxygen's XML documents."""
    names = set()
    for document in documents:
        for compound in ElementTree.fromstring(document).iter("compounddef"):
            kind = compound.get("kind")
            if kind not in ("class", "struct", "union", "namespace", "file"):
                continue
            scope = "" if kind == "file" else compound.findtext("compoundname") + "::"
            if kind != "namespace" and scope:
                names.add(scope[:-2])
            for member in compound.iter("memberdef"):
                if member.get("prot") != "public" or member.get("kind") not in DOXYGEN_MEMBERS:
                    continue
                if kind == "file" and member.get("kind") != "define" and scope == "" and \
                        "::" in (member.findtext("qualifiedname") or ""):
                    continue  # a namespace's member, listed under its namespace too
                name = scope + member.findtext("name")
                names.add(name)
                names.update(f"{name}::{v.findtext('name')}" for v in member.iter("enumvalue"))
    return names


def site_cpp_names(site):
    """The qualified name of every C++ entry of the site's search index."""
    with open(os.path.join(site, "searchindex.js"), encoding="utf-8") as f:
        text = f.read()
    index = json.loads(text[text.index("(") + 1:text.rindex(")")])
    cpp_types = {k for k, (domain, _, _) in index["objnames"].items() if domain == "cpp"}
    return {entry[4] for entries in index["objects"].values() for entry in entries
            if str(entry[1]) in cpp_types}


def check_cpp_coverage(documented, shown):
    return [f"C++ {name}: documented in the headers but not on the site"
            for name in sorted(documented - shown)]


def check_site(site, names):
    problems = []
    for required in (MATHJAX, WIDE_CODE_STYLE):
        if not os.path.isfile(os.path.join(site, required)):
            problems.append(f"{required}: not in the site")
    problems += check_mathjax_files(os.path.join(site, os.path.dirname(MATHJAX)))
    found_python, cpp_entries = {}, 0
    for folder, _, files in os.walk(site):
        for name in sorted(files):
            if not name.endswith(".html") or folder.startswith(os.path.join(site, "_")):
                continue
            path = os.path.join(folder, name)
            page = os.path.relpath(path, site)
            with open(path, encoding="utf-8") as f:
                root = Tree(f.read()).root
            found = entries(root)
            found_python.update({k: v for k, v in found.items()
                                 if k.startswith(MODULE + ".")})
            cpp_problems, count = check_cpp(page, found)
            cpp_entries += count
            problems += cpp_problems + check_page(page, root, site)
    problems += check_python(found_python, names)
    documents = []
    for path in sorted(glob.glob(os.path.join(DOXYGEN_XML, "*.xml"))):
        with open(path, encoding="utf-8") as f:
            documents.append(f.read())
    if not documents:
        problems.append(f"{DOXYGEN_XML}: no Doxygen XML to compare the C++ reference with")
    problems += check_cpp_coverage(doxygen_names(documents), site_cpp_names(site))
    return problems, len(names), cpp_entries


# Small pages the checks must pass and fail as marked: (page, Python names, problems).
ENTRY = ('<dl class="py method"><dt id="m.C.f">f(z)</dt><dd><p>Text.</p>'
         '<dl class="field-list"><dt>Parameters</dt><dd>z</dd><dt>Returns</dt><dd>x</dd></dl>'
         '<pre><span class="gp">&gt;&gt;&gt; </span>f(1)\n<span class="go">2</span></pre>'
         '</dd></dl>')
HEAD = ('<head><script src="_static/mathjax/MathJax.js?config=TeX-AMS_CHTML"></script>'
        '<link rel="stylesheet" href="_static/wide.css"></head>')
CPP = '<dl class="cpp function"><dt id="_CPPv41fv">void f()</dt><dd>{}</dd></dl>'
SELF_TEST = [
    (HEAD + ENTRY, [("m.C.f", "function", True)], 0),
    (HEAD + ENTRY.replace("Returns", "Notes"), [("m.C.f", "function", True)], 1),
    (HEAD + ENTRY.replace("Parameters", "Notes"), [("m.C.f", "function", True)], 1),
    (HEAD + ENTRY.replace("Parameters", "Notes"), [("m.C.f", "function", False)], 0),
    (HEAD + ENTRY.replace('<span class="go">2</span>', ""), [("m.C.f", "function", True)], 1),
    (HEAD + ENTRY, [("m.C.f", "function", True), ("m.C.g", "function", True)], 1),
    (HEAD + CPP.format("<p>Does it.</p>"), [], 0),
    (HEAD + CPP.format(""), [], 1),
    (HEAD + CPP.format('<div class="breathe-sectiondef"><p>Member text.</p></div>'), [], 1),
    (HEAD.replace("_static/mathjax/MathJax.js", "https://example.org/MathJax.js")
     + '<span class="math">x</span>', [], 2),
    (HEAD.replace("_static/wide.css", "_static/other.css"), [], 1),
]


def self_test_names():
    """An inherited method is a public name of the class that inherits it."""
    import types

    class Base:
        def inherited(self, z):
            pass

    class Derived(Base):
        def own(self):
            pass

    module = types.ModuleType("m")
    module.__all__, module.Derived = ["Derived"], Derived
    found = {name for name, _, _ in python_names(module)}
    expected = {"m.Derived", "m.Derived.own", "m.Derived.inherited"}
    if found != expected:
        sys.exit(f"check_site: the checker's own check failed: names {sorted(found)} where "
                 f"{sorted(expected)} were expected")


DOXYGEN_FIXTURE = """<doxygen><compounddef kind="struct"><compoundname>ns::S</compoundname>
<sectiondef><memberdef kind="variable" prot="public"><name>x</name></memberdef>
<memberdef kind="function" prot="private"><name>hidden</name></memberdef>
<memberdef kind="enum" prot="public"><name>E</name><enumvalue><name>a</name></enumvalue>
</memberdef></sectiondef></compounddef></doxygen>"""


def self_test_cpp_coverage():
    """Every public name of the XML needs its entry; a private one none."""
    documented = doxygen_names([DOXYGEN_FIXTURE])
    expected = {"ns::S", "ns::S::x", "ns::S::E", "ns::S::E::a"}
    missing = check_cpp_coverage(documented, {"ns::S", "ns::S::x", "ns::S::E"})
    if documented != expected or len(missing) != 1:
        sys.exit(f"check_site: the checker's own check failed: {sorted(documented)} where "
                 f"{sorted(expected)} were expected, {missing} where one name was")


def self_test():
    self_test_names()
    self_test_cpp_coverage()
    outcomes = []
    for page, names, _ in SELF_TEST:
        root = Tree(page).root
        found = entries(root)
        problems = check_python({k: v for k, v in found.items() if k.startswith("m.")}, names)
        problems += check_cpp("page.html", found)[0] + check_page("page.html", root, ".")
        outcomes.append(len(problems))
    expected = [count for _, _, count in SELF_TEST]
    if outcomes != expected:
        sys.exit(f"check_site: the checker's own check failed: {outcomes} problems where "
                 f"{expected} were expected")


def main(site):
    self_test()
    sys.path.insert(0, os.environ.get("FENTRA_DOCS_PYTHON",
                                      os.path.join(ROOT, "build/openmpi/python")))
    module = __import__(MODULE)
    problems, python_count, cpp_count = check_site(site, python_names(module))
    for problem in problems:
        print(f"check_site: {problem}")
    print(f"check_site: {python_count} Python names and {cpp_count} C++ entries checked, "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    os.environ.setdefault("OMPI_MCA_osc", "ucx")
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "docs")))
