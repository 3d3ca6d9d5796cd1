#ifndef FENTRA_CATALOGUE_JOB_SIMULATION_OPTIONS_H
#define FENTRA_CATALOGUE_JOB_SIMULATION_OPTIONS_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/job/options.h"

// The options for simulation outputs as they are stored: vector datasets, velocities and
// the observed redshift, the Cartesian position as one vector, renamed columns.

using option_handler = std::function<outcome(const std::string& option, const char* value)>;

// Handlers of the options that take a value, writing into o.
std::map<std::string, option_handler> simulation_value_options(catalogue_options& o);

// Column names "A,B,...": `axes` of them, or one naming a vector of that many; none empty,
// none twice. form names them in the message ("X,Y,Z").
outcome parse_axis_columns(const std::string& option, const std::string& text, std::size_t axes,
                           const std::string& form, std::vector<std::string>& out);

// The choices among these options that do not go together (a usage outcome).
outcome check_simulation_options(const catalogue_options& o);

// Their lines of --help.
std::string simulation_usage_text();

#endif
