"""The module's reference as its docstrings give it: every example runs with the output
shown, every public method documents exactly the parameters it takes, what it returns and
an example, and the signatures the reference shows carry the defaults the calls apply."""

import ast
import doctest
import inspect

import pytest
from numpydoc.docscrape import FunctionDoc

import fentracosmology as fc


def public_callables():
    """(name, function, parameters after self/cls) of every public function and method of
    the names in __all__, inherited ones included."""
    found = []
    for name in fc.__all__:
        value = getattr(fc, name)
        if not inspect.isclass(value):
            continue
        members = {}  # its own and its bases' (object's aside), the nearest of each name
        for klass in reversed(inspect.getmro(value)[:-1]):
            members.update(vars(klass))
        for member, raw in members.items():
            if member.startswith("_") or not (
                    inspect.isfunction(raw) or isinstance(raw, (classmethod, staticmethod))):
                continue
            function = getattr(raw, "__func__", raw)
            parameters = list(inspect.signature(function).parameters.values())
            if not isinstance(raw, staticmethod):
                parameters = parameters[1:]
            found.append((f"{name}.{member}", function, parameters))
    return found


CALLABLES = public_callables()


def public_doctests():
    """The examples of the module's docstring and of every name of __all__, wherever it is
    defined (a class of a submodule included)."""
    finder = doctest.DocTestFinder()
    tests = [doctest.DocTestParser().get_doctest(fc.__doc__, {}, "fentracosmology", None, 0)]
    for name in fc.__all__:
        value = getattr(fc, name)
        if inspect.isclass(value) or inspect.isfunction(value):
            tests += finder.find(value, f"fentracosmology.{name}", module=False,
                                 globs=dict(vars(fc)))
        if inspect.isclass(value):  # what it inherits, which the finder does not visit
            for base in inspect.getmro(value)[1:-1]:
                tests += finder.find(base, f"fentracosmology.{name}", module=False,
                                     globs=dict(vars(fc)))
    return [t for t in tests if t.examples]


def test_every_example_gives_the_output_shown():
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    tests = public_doctests()
    for test in tests:
        runner.run(test)
    results = runner.summarize(verbose=False)
    assert results.failed == 0
    # Every public method has examples of its own, so there are at least as many as methods.
    assert len(tests) > len(CALLABLES) and results.attempted > len(tests)


def documented_name(parameter):
    """A parameter as numpydoc names it: **changes for keywords collected, *args likewise."""
    stars = {inspect.Parameter.VAR_KEYWORD: "**", inspect.Parameter.VAR_POSITIONAL: "*"}
    return stars.get(parameter.kind, "") + parameter.name


@pytest.mark.parametrize("name, function, parameters", CALLABLES, ids=[c[0] for c in CALLABLES])
def test_a_method_documents_its_parameters_returns_and_example(name, function, parameters):
    doc = FunctionDoc(function)
    documented = [n.strip() for p in doc["Parameters"] for n in p.name.split(",")]
    assert documented == [documented_name(p) for p in parameters]
    for p in doc["Parameters"]:
        assert p.type and p.desc, f"{name}: {p.name} needs a type and a description"
    assert doc["Returns"], f"{name}: no Returns section"
    examples = doctest.DocTestParser().get_examples("\n".join(doc["Examples"]))
    assert any(e.want for e in examples), f"{name}: no example with its output"


def shown_signature(docstring):
    """{parameter: default} of the call a docstring's first line shows, and their order."""
    call = ast.parse(docstring.strip().splitlines()[0].replace("*,", "").strip(), mode="eval")
    return {k.arg: ast.literal_eval(k.value) for k in call.body.keywords}


@pytest.mark.parametrize("function, shown", [
    (fc.Cosmology.__init__, fc.Cosmology.__doc__),
    (fc.Cosmology.flat, fc.Cosmology.flat.__doc__),
])
def test_the_shown_signature_has_the_defaults_applied(function, shown):
    defaults = shown_signature(shown)
    parameters = [p for p in inspect.signature(function).parameters if p not in ("self", "cls")]
    assert list(defaults) == parameters
    for parameter, default in defaults.items():
        # A keyword left out takes the model's default (None for another name of one).
        applied = fc.Cosmology._DEFAULTS.get(parameter, inspect.signature(function)
                                             .parameters[parameter].default)
        assert default == applied, parameter
    # The defaults shown make the model that no arguments make.
    made = function(**defaults) if function is fc.Cosmology.flat else fc.Cosmology(**defaults)
    plain = fc.Cosmology.flat() if function is fc.Cosmology.flat else fc.Cosmology()
    assert made == plain
