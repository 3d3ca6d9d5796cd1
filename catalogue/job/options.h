#ifndef FENTRA_CATALOGUE_JOB_OPTIONS_H
#define FENTRA_CATALOGUE_JOB_OPTIONS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/conversion/quantity.h"
#include "catalogue/job/outcome.h"
#include "cosmology/model/model.h"

enum class conversion_method { precise, table };

// The model without --preset: the tool's long-standing defaults (no radiation, w = -1).
fentra::model_parameters default_model_parameters();

// Rows a rank converts per step unless told otherwise: a few tens of MB of work arrays.
constexpr std::int64_t default_block_rows = std::int64_t(1) << 20;
// A block, with the two range rows the table method adds, must fit the library's 32-bit
// element count.
constexpr std::int64_t max_block_rows = 2147483647 - 2;

struct catalogue_options {
  std::string input;
  std::string output;
  std::string column = "z";
  int hdu = 1;
  std::vector<quantity> quantities = {quantity::comoving, quantity::angular_diameter,
                                      quantity::luminosity, quantity::growth};
  fentra::units length_units = fentra::units::mpc_over_h;
  // The model as the options give it; model_parameters_of applies --preset.
  fentra::model_parameters parameters = default_model_parameters();
  std::vector<std::string> parameters_given;  // the model options given, by name
  std::string preset;                         // empty: none
  // Neutrinos as species (--n-ur in parameters, --m-ncdm, --t-ncdm, --deg-ncdm): one mass per
  // massive species; temperatures and degeneracies one for all or one per species.
  std::vector<double> m_ncdm, t_ncdm, deg_ncdm;
  std::string class_file;  // --class: the model of a CLASS input file (empty: none)
  bool flat = false;
  conversion_method method = conversion_method::precise;
  fentra::growth_normalisation normalisation = fentra::growth_normalisation::a;
  std::int64_t block_rows = default_block_rows;
  bool quantities_given = false;
  std::vector<std::string> options_given;  // every option with a value given, by name
  // Survey and simulation columns (empty: not asked for). A list of one names an (N, 2) or
  // (N, 3) dataset (a FITS vector column) that holds them all.
  std::vector<std::string> positions;       // RA, DEC in degrees -> x, y, z
  std::vector<std::string> from_positions;  // X, Y, Z -> redshift, ra, dec
  std::vector<double> observer = {0.0, 0.0, 0.0};
  std::vector<std::string> velocities;      // VX, VY, VZ in km/s -> redshift_observed
  std::vector<double> observer_velocity = {0.0, 0.0, 0.0};
  bool observer_velocity_given = false;
  bool line_of_sight_velocity = false;      // also write the line-of-sight velocity
  std::string positions_vector;             // write x, y, z as one (N, 3) column of this name
  std::vector<std::pair<std::string, std::string>> renames;  // OLD, NEW
  std::vector<std::string> copy_columns;
  bool copy_columns_given = false;
  bool float32 = false;
  int threads = 0;  // conversion threads per rank; 0: chosen from the processors free
  bool overwrite = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

// Reads the command line (argv[1..argc-1]) into options. A usage outcome names what was
// wrong; --help and --version succeed without INPUT and OUTPUT.
outcome parse_options(int argc, const char* const* argv, catalogue_options& options);

// Whether the option `name` ("--hdu") was given with a value.
bool option_given(const catalogue_options& options, const std::string& name);

// Splits "a,b,c" into its items; empty items are kept so that they can be refused.
std::vector<std::string> split_list(const std::string& text);

// The parameters of the model the options choose: the preset's, if any, with every model
// option given replacing its value; else the defaults with the options given. The species
// options state the neutrinos as n_ur massless species beside the massive ones.
fentra::model_parameters model_parameters_of(const catalogue_options& options);

const char* method_name(conversion_method method);

// The text --help prints.
std::string usage_text();

#endif
