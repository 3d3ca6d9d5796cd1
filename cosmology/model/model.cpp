#include "cosmology/model/model.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "cosmology/model/constants.h"
#include "cosmology/quantities/inverse_fits.h"

namespace fentra {
namespace {

// The ranges the parameters are taken in: wide enough for every model an analysis states,
// narrow enough that the model stays physical and the fits and integrals hold their
// accuracy (checked at the corners by the tests). Beyond them T^4 or exp overflows, the
// fits lose the early universe, or a density dwarfs every other one.
struct parameter_range {
  double lowest, highest;
  const char* unit;  // appended to the range in the message
  const char* note;  // why, in the message; may be empty
};
constexpr parameter_range omega_m_range{1e-3, 10.0, "", ""};
constexpr parameter_range omega_de_range{-10.0, 10.0, "", ""};
constexpr parameter_range h_range{0.1, 10.0, "", " (h is H0 / 100)"};
constexpr parameter_range w_range{-10.0, 10.0, "", ""};
// A CMB below 1e-3 K carries no radiation that shows in double precision, yet would give
// neutrino masses in units of k T_nu beyond any fit: such a model is stated with 0.
constexpr parameter_range t_cmb_range{1e-3, 10.0, " K", " (0: no radiation)"};
constexpr parameter_range n_eff_range{0.0, 20.0, "", ""};
constexpr parameter_range mass_range{0.0, 10.0, " eV", ""};
constexpr parameter_range temperature_ratio_range{0.1, 10.0, "", " (T / T_CMB)"};
constexpr parameter_range degeneracy_range{1e-3, 20.0, "", ""};

[[noreturn]] void refuse(const std::string& name, double value, const std::string& rule) {
  std::ostringstream message;
  // Seventeen digits tell any two doubles apart, so a value just past a limit does not print as
  // the limit itself.
  message.precision(17);
  message << name << " = " << value << ": " << rule;
  throw std::invalid_argument(message.str());
}

// Refuses a value outside its range (NaN and infinities included), naming it and the range.
void check_range(const std::string& name, double value, const parameter_range& range,
                 bool zero_allowed = false) {
  if (zero_allowed && value == 0.0) return;
  if (value >= range.lowest && value <= range.highest) return;
  std::ostringstream rule;
  rule << "must be finite and in [" << range.lowest << ", " << range.highest << "]"
       << range.unit << range.note;
  refuse(name, value, rule.str());
}

void check(const model_parameters& p, bool flat) {
  check_range("omega_m", p.omega_m, omega_m_range);
  if (!flat) check_range("omega_de", p.omega_de, omega_de_range);
  check_range("h", p.h, h_range);
  check_range("w0", p.w0, w_range);
  check_range("wa", p.wa, w_range);
  check_range("t_cmb", p.t_cmb, t_cmb_range, true);
  check_range("n_eff", p.n_eff, n_eff_range);
  for (int i = 0; i < 3; ++i) check_range("m_nu[" + std::to_string(i) + "]", p.m_nu[i], mass_range);
  if (!(p.omega_b >= 0.0) || !(p.omega_b <= p.omega_m))
    refuse("omega_b", p.omega_b, "must be at least 0 and at most omega_m (baryons are matter)");
  if (p.neutrinos != neutrino_form::species) return;
  check_range("n_ur", p.n_ur, n_eff_range);
  for (std::size_t i = 0; i < p.ncdm.size(); ++i) {
    const std::string index = "[" + std::to_string(i) + "]";
    const massive_neutrino& n = p.ncdm[i];
    check_range("m_ncdm" + index, n.mass, mass_range);
    check_range("T_ncdm" + index, n.temperature, temperature_ratio_range);
    check_range("deg_ncdm" + index, n.degeneracy, degeneracy_range);
  }
}

// A species at temperature ratio t per T_CMB with degeneracy g, in standard massless
// species: g (t / (4/11)^(1/3))^4.
double species_weight(double temperature, double degeneracy) {
  const double ratio = temperature / standard_neutrino_temperature;
  return degeneracy * (ratio * ratio) * (ratio * ratio);
}

// Omega_gamma = 4 sigma T^4 / (c^3 rho_crit), rho_crit = 3 H0^2 / (8 pi G).
double photon_density(double t_cmb, double h) {
  const double critical = critical_density(h);
  const double c = speed_of_light_m_per_s;
  return 4.0 * stefan_boltzmann * std::pow(t_cmb, 4) / (c * c * c) / critical;
}

background_parameters background_of(const model_parameters& p, bool flat) {
  background_parameters b;
  b.omega_m = p.omega_m;
  b.omega_de = p.omega_de;
  b.w0 = p.w0;
  b.wa = p.wa;
  b.omega_gamma = p.t_cmb > 0.0 ? photon_density(p.t_cmb, p.h) : 0.0;
  if (p.t_cmb > 0.0) {
    neutrino_terms(p, b.n_ur, b.massive);
  } else {  // no radiation: the neutrinos are not read
    b.n_ur = 0.0;
  }
  b.flat = flat;
  if (flat) {
    b.omega_de = (1.0 - b.omega_m) - background::radiation_today(b);
  }
  return b;
}

model_parameters preset_parameters(double h, double omega_m, double omega_b, double t_cmb,
                                   double n_eff, double heaviest_mass) {
  model_parameters p;
  p.h = h;
  p.omega_m = omega_m;
  p.omega_b = omega_b;
  p.t_cmb = t_cmb;
  p.n_eff = n_eff;
  p.m_nu = {{0.0, 0.0, heaviest_mass}};
  return p;
}

}  // namespace

double radiation_density(const model_parameters& p) {
  return background::radiation_today(background_of(p, false));
}

double critical_density(double h) {
  const double h0 = h * 1e5 / megaparsec_m;  // s^-1
  return 3.0 * h0 * h0 / (8.0 * pi * gravitational_constant);
}

void neutrino_terms(const model_parameters& p, double& n_ur, std::vector<neutrino_term>& massive) {
  massive.clear();
  if (p.neutrinos == neutrino_form::species) {
    n_ur = p.n_ur;
    for (const massive_neutrino& n : p.ncdm) {
      const double t = n.temperature * p.t_cmb;
      const double y = t > 0.0 ? n.mass / (boltzmann_ev_per_k * t) : 0.0;
      massive.push_back({y, species_weight(n.temperature, n.degeneracy)});
    }
    return;
  }
  const double share = p.n_eff / 3.0;
  const double t_nu = standard_neutrino_temperature * p.t_cmb;
  n_ur = 0.0;
  for (double m : p.m_nu) {
    if (m == 0.0 || !(t_nu > 0.0)) {
      n_ur += share;
    } else {
      massive.push_back({m / (boltzmann_ev_per_k * t_nu), share});
    }
  }
}

double effective_species(const model_parameters& p) {
  if (p.neutrinos == neutrino_form::shared) return p.n_eff;
  double n = p.n_ur;
  for (const massive_neutrino& m : p.ncdm) n += species_weight(m.temperature, m.degeneracy);
  return n;
}

// Exactly zero curvature is flat whatever was asked. Otherwise an explicit request wins, even
// against the sign of omega_k, and only without one do the tolerance and the sign decide.
transverse_form decide_transverse_form(double omega_k, curvature asked) {
  if (omega_k == 0.0) return transverse_form::flat;
  switch (asked) {
    case curvature::flat: return transverse_form::flat;
    case curvature::closed: return transverse_form::sine;
    case curvature::open: return transverse_form::hyperbolic_sine;
    default: break;
  }
  if (std::fabs(omega_k) <= flat_tolerance) return transverse_form::flat;
  return omega_k < 0.0 ? transverse_form::sine : transverse_form::hyperbolic_sine;
}

model::model(const model_parameters& parameters) : model(parameters, false, true) {}

model::model(const model_parameters& parameters, bool flat, bool shared)
    : parameters_(parameters) {
  check(parameters_, flat);
  const background_parameters b = background_of(parameters_, flat);
  if (flat) {
    parameters_.omega_de = b.omega_de;
    parameters_.transverse = curvature::flat;
  }
  const double power = parameters_.w0 + parameters_.wa;
  if (b.omega_de != 0.0 && !(power < 0.0))
    refuse("w0 + wa", power, "must be below 0: dark energy would dominate at early times");
  background_ = shared ? background::of(b) : std::make_shared<const background>(b);
  if (background_->bounced())
    refuse("omega_de", b.omega_de,
           "gives no big bang: the model bounces at a = " +
               std::to_string(background_->earliest_scale_factor()));
  form_ = flat ? transverse_form::flat
               : decide_transverse_form(background_->omega_k(), parameters_.transverse);
  inverses_ = std::make_shared<const inverse_fits>(background_, form_);
}

model model::flat(const model_parameters& parameters) { return model(parameters, true, true); }

model model::unshared(const model_parameters& parameters, bool flat) {
  return model(parameters, flat, false);
}

model model::planck18() {
  return flat(preset_parameters(0.6766, 0.30966, 0.04897, 2.7255, 3.046, 0.06));
}
model model::planck15() {
  return flat(preset_parameters(0.6774, 0.3075, 0.0486, 2.7255, 3.046, 0.06));
}
model model::wmap9() { return flat(preset_parameters(0.6932, 0.2865, 0.04628, 2.725, 3.04, 0.0)); }

// Names match exactly, case included; any other string throws.
model model::preset(const std::string& name) {
  if (name == "planck18") return planck18();
  if (name == "planck15") return planck15();
  if (name == "wmap9") return wmap9();
  throw std::invalid_argument("preset \"" + name + "\": must be planck18, planck15 or wmap9");
}

}  // namespace fentra
