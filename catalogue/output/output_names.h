#ifndef FENTRA_CATALOGUE_OUTPUT_OUTPUT_NAMES_H
#define FENTRA_CATALOGUE_OUTPUT_OUTPUT_NAMES_H

#include <string>
#include <utility>
#include <vector>

#include "catalogue/job/outcome.h"
#include "catalogue/output/column_type.h"

// The names the output's columns take. A carried column keeps its path inside the input
// file, without the leading '/' (HDF5 output makes its groups; FITS output takes the path
// as the column's name). --rename OLD=NEW gives a column another name: OLD is a computed
// column's name, else a carried column's name as --copy-columns gives it (or as a path
// with the leading '/'; any case for FITS input, whose names have none).

using rename_list = std::vector<std::pair<std::string, std::string>>;

// "OLD=NEW,..." into pairs; a usage outcome for an empty side, an OLD or NEW given twice.
outcome parse_renames(const std::string& option, const std::string& text, rename_list& out);

// The output name of a carried column named `input_name` (a path, or a FITS column name),
// before renaming.
std::string carried_output_name(const std::string& input_name);

// Applies the renames of computed columns (those whose OLD is a computed name).
void rename_computed(const rename_list& renames, std::vector<output_column>& computed);

// The name a carried column is written under. computed: the computed names before renaming.
std::string renamed_carried(const rename_list& renames, const std::vector<std::string>& computed,
                            const std::string& input_name, bool any_case);

// A column of the output as it will be written, and where it comes from, for messages.
struct named_column {
  std::string origin;  // "the computed column x", "the carried column /PartType1/x"
  std::string name;    // its name in the output
  bool renamed = false;
};

// Every OLD names a column of the run (computed, or carried: input names), and no column
// the user named (renamed) shares its output name with another (in any case for FITS
// output). The usage outcome names both columns.
outcome check_renames(const rename_list& renames, const std::vector<std::string>& computed,
                      const std::vector<std::string>& carried, bool input_any_case,
                      const std::vector<named_column>& columns, bool output_any_case);

#endif
