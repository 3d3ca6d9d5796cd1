#ifndef FENTRA_COSMOLOGY_PRECISE_ELEMENTS_H
#define FENTRA_COSMOLOGY_PRECISE_ELEMENTS_H

#include <string>
#include <vector>

#include "framework/array/slab_distribution.h"
#include "framework/attribute/attribute.h"

// The element traffic of the precise forms: each rank reads and writes only the range
// that the result's distribution gives it, with one transfer each way.
namespace precise_elements {

// A new attribute of doubles, all 0.0, with as many elements as the input.
Attribute result_like(const Attribute& input);

// The range of element indices this rank holds in the result.
index_range own_range(const Attribute& result);

// This rank's elements of the input as doubles (floats widened). An input of any other
// element type is reported once, naming the operation and what it computes, and reads
// as NaN.
std::vector<double> read(Attribute& input, index_range range, const std::string& operation,
                         const std::string& results);

// Writes this rank's results, then waits for every rank's.
void write_and_wait(Attribute& result, index_range range, std::vector<double>& values);

// One line: "ERROR in <operation>:<problem>; <results> set to NaN".
void report_nan(const std::string& operation, const std::string& problem,
                const std::string& results);

}  // namespace precise_elements

#endif
