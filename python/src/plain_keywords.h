#ifndef FENTRA_PYTHON_PLAIN_KEYWORDS_H
#define FENTRA_PYTHON_PLAIN_KEYWORDS_H

#include <pybind11/pybind11.h>

// A new model of a Python call's keywords as they were handed in, read at once where each
// is None (its default) or a float and m_nu None or three floats: what a sampler passes,
// for which the package's own reading would cost more than the model. Anything else gives
// None, and so does a set the core refuses: the package reads those itself, with its own
// messages. For such values the package's checks hold wherever the core's do (the core's
// ranges lie inside them), so both readings accept the same sets and give the same model.
// Bound as the module's PlainKeywords class, made once with the package's defaults.
void bind_plain_keywords(pybind11::module_& m);

#endif
