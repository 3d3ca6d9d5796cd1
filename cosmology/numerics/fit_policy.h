#ifndef FENTRA_COSMOLOGY_NUMERICS_FIT_POLICY_H
#define FENTRA_COSMOLOGY_NUMERICS_FIT_POLICY_H

// How closely the typed model's fits and roots are made, for the background and its
// inverses alike.
namespace fentra {

// Fits hold to 1e-12 relative, three orders below the accuracy the forms promise; models
// near a bounce or a recollapse may need the largest grid and still miss it there.
constexpr double fit_tolerance = 1e-12;
constexpr int max_fit_cells = 1024;

// A root has converged when a step or its bracket is below this fraction of it: a tenth
// of a double's relative spacing, so the root no longer moves at all.
constexpr double root_resolution = 1e-17;

}  // namespace fentra

#endif
