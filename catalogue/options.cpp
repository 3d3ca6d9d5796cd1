#include "catalogue/options.h"

#include <cstring>
#include <functional>
#include <map>

#include "framework/strict_number.h"

namespace {

constexpr int max_threads = 64;

// Splits "a,b,c" into its items; empty items are kept so that they can be refused.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                   : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

outcome parse_quantities(const std::string& text, std::vector<quantity>& out) {
  out.clear();
  for (const std::string& item : split_list(text)) {
    const quantity_name* found = nullptr;
    for (const quantity_name& n : quantity_names())
      if (item == n.name) found = &n;
    if (found == nullptr) return outcome::usage("unknown quantity '" + item + "'");
    for (quantity q : out)
      if (q == found->which) return outcome::usage("quantity '" + item + "' listed twice");
    out.push_back(found->which);
  }
  return outcome::success();
}

// Column names "A,B,...": exactly `expected` of them (any number when 0), none empty, none
// twice.
outcome parse_column_names(const std::string& option, const std::string& text,
                           std::size_t expected, const std::string& form,
                           std::vector<std::string>& out) {
  out = split_list(text);
  if (expected != 0 && out.size() != expected)
    return outcome::usage(option + ": expected " + std::to_string(expected) + " column names " +
                          form + ", got " + std::to_string(out.size()));
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].empty()) return outcome::usage(option + ": empty column name");
    for (std::size_t j = 0; j < i; ++j)
      if (out[i] == out[j])
        return outcome::usage(option + ": column '" + out[i] + "' listed twice");
  }
  return outcome::success();
}

outcome parse_observer(const std::string& option, const std::string& text,
                       std::vector<double>& out) {
  const std::vector<std::string> items = split_list(text);
  if (items.size() != 3)
    return outcome::usage(option + ": expected three numbers X,Y,Z, got " +
                          std::to_string(items.size()));
  out.assign(3, 0.0);
  for (std::size_t i = 0; i < 3; ++i)
    if (!parse_finite_double(items[i].c_str(), out[i]))
      return outcome::usage(option + ": not a finite number: '" + items[i] + "'");
  return outcome::success();
}

outcome parse_double(const std::string& option, const char* text, double& value) {
  if (!parse_finite_double(text, value))
    return outcome::usage(option + ": not a finite number: '" + text + "'");
  return outcome::success();
}

template <class Choice>
outcome parse_choice(const std::string& option, const std::string& text,
                     const std::map<std::string, Choice>& choices, Choice& value) {
  const auto found = choices.find(text);
  if (found == choices.end()) {
    std::string known;
    for (const auto& c : choices) known += (known.empty() ? "" : "|") + c.first;
    return outcome::usage(option + ": expected " + known + ", not '" + text + "'");
  }
  value = found->second;
  return outcome::success();
}

using value_handler = std::function<outcome(const std::string& option, const char* value)>;

std::map<std::string, value_handler> value_options(catalogue_options& o) {
  return {
      {"--column", [&o](const std::string& opt, const char* v) {
         if (*v == '\0') return outcome::usage(opt + ": empty name");
         o.column = v;
         return outcome::success();
       }},
      {"--hdu", [&o](const std::string& opt, const char* v) {
         std::int64_t n = 0;
         if (!parse_integer(v, 1, 100000, n))
           return outcome::usage(opt + ": expected an extension number of at least 1, not '" +
                                 v + "'");
         o.hdu = static_cast<int>(n);
         return outcome::success();
       }},
      {"--quantities", [&o](const std::string&, const char* v) {
         o.quantities_given = true;
         return parse_quantities(v, o.quantities);
       }},
      {"--positions", [&o](const std::string& opt, const char* v) {
         return parse_column_names(opt, v, 2, "RA,DEC", o.positions);
       }},
      {"--from-positions", [&o](const std::string& opt, const char* v) {
         return parse_column_names(opt, v, 3, "X,Y,Z", o.from_positions);
       }},
      {"--observer", [&o](const std::string& opt, const char* v) {
         return parse_observer(opt, v, o.observer);
       }},
      {"--copy-columns", [&o](const std::string& opt, const char* v) {
         o.copy_columns_given = true;
         return parse_column_names(opt, v, 0, "", o.copy_columns);
       }},
      {"--units", [&o](const std::string& opt, const char* v) {
         return parse_choice<bool>(opt, v, {{"Mpc", false}, {"Mpc/h", true}}, o.h_units);
       }},
      {"--omega-m", [&o](const std::string& opt, const char* v) {
         return parse_double(opt, v, o.omega_m);
       }},
      {"--omega-lambda", [&o](const std::string& opt, const char* v) {
         return parse_double(opt, v, o.omega_lambda);
       }},
      {"--h", [&o](const std::string& opt, const char* v) {
         const outcome parsed = parse_double(opt, v, o.h);
         if (parsed.ok() && !(o.h > 0.0)) return outcome::usage(opt + ": must be positive");
         return parsed;
       }},
      {"--curvature", [&o](const std::string& opt, const char* v) {
         return parse_choice<curvature_choice>(opt, v,
                                               {{"auto", curvature_choice::automatic},
                                                {"flat", curvature_choice::flat},
                                                {"closed", curvature_choice::closed},
                                                {"open", curvature_choice::open}},
                                               o.curvature);
       }},
      {"--method", [&o](const std::string& opt, const char* v) {
         return parse_choice<conversion_method>(
             opt, v, {{"precise", conversion_method::precise}, {"table", conversion_method::table}},
             o.method);
       }},
      {"--growth-normalisation", [&o](const std::string& opt, const char* v) {
         return parse_choice<growth_normalisation>(
             opt, v,
             {{"a", growth_normalisation::early_scale_factor}, {"today", growth_normalisation::today}},
             o.normalisation);
       }},
      {"--threads", [&o](const std::string& opt, const char* v) {
         std::int64_t n = 0;
         if (!parse_integer(v, 1, max_threads, n))
           return outcome::usage(opt + ": expected a whole number from 1 to " +
                                 std::to_string(max_threads) + ", not '" + v + "'");
         o.threads = static_cast<int>(n);
         return outcome::success();
       }},
      {"--block-rows", [&o](const std::string& opt, const char* v) {
         if (!parse_integer(v, 1, max_block_rows, o.block_rows))
           return outcome::usage(opt + ": expected a whole number from 1 to " +
                                 std::to_string(max_block_rows) + ", not '" + v + "'");
         return outcome::success();
       }},
  };
}

std::map<std::string, bool*> flag_options(catalogue_options& o) {
  return {{"--overwrite", &o.overwrite}, {"--quiet", &o.quiet},
          {"--help", &o.help},           {"--version", &o.version}, {"--float32", &o.float32}};
}

// An empty name, or one whose last part is empty, "." or "..": the output would be a
// folder.
bool names_no_file(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  return last.empty() || last == "." || last == "..";
}

// Choices that parse one by one but do not go together.
outcome check_combination(const catalogue_options& o) {
  if (o.method == conversion_method::table)
    for (quantity q : o.quantities)
      if (q == quantity::growth_rate)
        return outcome::usage("growth_rate has no table form; use --method precise");
  if (!o.positions.empty() && !o.from_positions.empty())
    return outcome::usage("--positions and --from-positions go one way each; give one");
  if (!o.from_positions.empty() && o.method == conversion_method::table)
    return outcome::usage("--from-positions inverts the precise distances; use --method precise");
  if (!o.positions.empty() && o.method == conversion_method::table)
    return outcome::usage("--positions places rows at their precise distances; use --method "
                          "precise");
  return outcome::success();
}

}  // namespace

outcome parse_options(int argc, const char* const* argv, catalogue_options& options) {
  catalogue_options o;
  const auto values = value_options(o);
  const auto flags = flag_options(o);
  std::vector<std::string> positional;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_end || arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "-") {
      if (!options_end && arg.size() > 1 && arg[0] == '-' && arg != "-")
        return outcome::usage("unknown option " + arg);
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    const std::string::size_type equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto flag = flags.find(name);
    if (flag != flags.end()) {
      if (equals != std::string::npos) return outcome::usage(name + " takes no value");
      *flag->second = true;
      continue;
    }
    const auto handler = values.find(name);
    if (handler == values.end()) return outcome::usage("unknown option " + name);
    const char* value = nullptr;
    std::string inline_value;
    if (equals != std::string::npos) {
      inline_value = arg.substr(equals + 1);
      value = inline_value.c_str();
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return outcome::usage(name + " needs a value");
    }
    const outcome parsed = handler->second(name, value);
    if (!parsed.ok()) return parsed;
  }
  if (o.help || o.version) {
    options = o;
    return outcome::success();
  }
  if (positional.size() != 2)
    return outcome::usage("expected INPUT and OUTPUT, got " + std::to_string(positional.size()) +
                          " file names");
  o.input = positional[0];
  o.output = positional[1];
  if (o.input.empty()) return outcome::usage("INPUT is an empty name");
  if (names_no_file(o.output))
    return outcome::usage("OUTPUT '" + o.output + "' names no file");
  // Positions to redshifts write redshift, ra and dec, and only the quantities asked for.
  if (!o.from_positions.empty() && !o.quantities_given) o.quantities.clear();
  const outcome combined = check_combination(o);
  if (!combined.ok()) return combined;
  options = o;
  return outcome::success();
}

int curvature_sign_of(const catalogue_options& options) {
  switch (options.curvature) {
    case curvature_choice::flat: return 0;
    case curvature_choice::closed: return 1;
    case curvature_choice::open: return -1;
    case curvature_choice::automatic: break;
  }
  const double omega_k = (1.0 - options.omega_m) - options.omega_lambda;
  if (omega_k < 0.0) return 1;
  if (omega_k > 0.0) return -1;
  return 0;
}

const char* method_name(conversion_method method) {
  return method == conversion_method::precise ? "precise" : "table";
}

std::string usage_text() {
  return
      "usage: mpiexec -n RANKS fentra-catalogue INPUT OUTPUT [options]\n"
      "\n"
      "Distances, growth factors and the expansion rate for the redshift column of an HDF5\n"
      "or FITS catalogue, written as a new file: HDF5 (one dataset per column at the root,\n"
      "each with a 'units' attribute) or, when OUTPUT ends in .fits or .fit, a FITS binary\n"
      "table (TUNIT per column, the model in header keywords); one row per input row in\n"
      "input order, float64 unless --float32.\n"
      "\n"
      "  --column NAME        HDF5 dataset path (e.g. /lightcone/z) or FITS column name\n"
      "                       (default: z); one-dimensional float64 or float32\n"
      "  --hdu N              FITS extension holding the table (default: 1)\n"
      "  --quantities LIST    comma-separated, any of: comoving, comoving_over_1pz,\n"
      "                       angular_diameter, luminosity, growth, growth_rate, hubble\n"
      "                       (default: comoving,angular_diameter,luminosity,growth)\n"
      "  --units Mpc|Mpc/h    distance units (default: Mpc/h)\n"
      "  --omega-m X  --omega-lambda X  --h X\n"
      "                       model parameters (defaults: 0.27 0.73 0.71)\n"
      "  --curvature auto|flat|closed|open\n"
      "                       transverse distances; auto follows the sign of\n"
      "                       Omega_k = 1 - Omega_m - Omega_Lambda (default: auto)\n"
      "  --method precise|table\n"
      "                       precise: direct integration per row, c = 299792.458 km/s;\n"
      "                       table: the library's tables, c = 300000 km/s, built over the\n"
      "                       whole column's range of valid redshifts (one extra read of the\n"
      "                       column); growth_rate needs precise (default: precise)\n"
      "  --growth-normalisation a|today\n"
      "                       D -> a early on, or D(0) = 1 (default: a)\n"
      "  --positions RA,DEC   also write x, y, z: comoving Cartesian positions in the\n"
      "                       distance units (equatorial frame; x = chi cos(dec) cos(ra),\n"
      "                       y = chi cos(dec) sin(ra), z = chi sin(dec)) from the named\n"
      "                       columns in degrees; RA outside [0, 360] or Dec outside\n"
      "                       [-90, 90] give NaN positions and are counted; precise only\n"
      "  --observer X,Y,Z     the observer's position (default: 0,0,0)\n"
      "  --from-positions X,Y,Z\n"
      "                       light cones: write redshift, ra, dec (degrees) of the\n"
      "                       positions in the named columns, seen from --observer, and the\n"
      "                       --quantities of that redshift (default: none); precise only\n"
      "  --copy-columns A,B   input columns carried unchanged into the output, in their\n"
      "                       types (numbers, fixed strings); FITS output carries every\n"
      "                       such column whose name (any case) no computed column takes\n"
      "                       unless told which\n"
      "  --float32            float32 outputs: half the bytes; distances keep about 7\n"
      "                       significant digits (each value the float64 one rounded)\n"
      "  --block-rows N       rows each rank converts per step (default: 1048576)\n"
      "  --threads N          threads converting each rank's blocks while it reads and\n"
      "                       writes (default: the processors free per rank on its host,\n"
      "                       less one, from 1 to 4)\n"
      "  --overwrite          replace an existing OUTPUT (only once the new one is complete)\n"
      "  --quiet              no progress and no summary\n"
      "  --help, --version\n"
      "\n"
      "Either method gives the same bits whatever the rank count or --block-rows.\n"
      "Redshifts that are NaN, infinite or at most -1 give NaN rows and are counted.\n"
      "OUTPUT is written under a temporary name beside it and renamed when complete.\n"
      "Exit status: 0 success, 1 failure, 2 usage error. An interrupted run leaves no\n"
      "OUTPUT, which is the sign that it did not finish: its exit status is the\n"
      "launcher's (MPICH's gives 0 for one rank stopped by SIGTERM). The temporary\n"
      "file goes however the ranks end, killed ones included (each rank starts a small\n"
      "process that removes it), unless the whole machine stops first.\n";
}
