#ifndef FENTRA_COSMOLOGY_MODEL_MODEL_H
#define FENTRA_COSMOLOGY_MODEL_MODEL_H

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cosmology/model/background.h"
#include "cosmology/model/constants.h"

// The typed model and the quantities of a redshift it computes (kernels.h, attribute_forms.h).
// A model is validated when made: a parameter out of its range (below, each one's) throws
// std::invalid_argument with a message that names it and the range.
namespace fentra {

// How transverse distances bend: from the sign of Omega_k (automatic), or forced.
enum class curvature {
  automatic,  // from the sign of Omega_k (flat for |Omega_k| <= flat_tolerance)
  flat,       // the flat forms
  closed,     // sine, as for Omega_k < 0
  open,       // hyperbolic sine, as for Omega_k > 0
};

// One massive neutrino species as Boltzmann codes state it.
struct massive_neutrino {
  double mass = 0.0;             // [0, 10] eV
  double temperature = 0.71611;  // [0.1, 10]: T / T_CMB
  double degeneracy = 1.0;       // [1e-3, 20]
};

// How the neutrinos are stated: astropy's N_eff shared equally by three species of masses
// m_nu, or n_ur massless species beside massive ones, each at its own temperature.
enum class neutrino_form {
  shared,   // n_eff shared equally by three species of masses m_nu
  species,  // n_ur massless species beside the massive ones of ncdm
};

// The parameters a model is made from; the defaults are a flat Omega_m = 0.3, h = 0.7
// cosmological constant without radiation (the cosmology class and the tool default to
// Omega_m = 0.27, Omega_Lambda = 0.73, h = 0.71).
struct model_parameters {
  double omega_m = 0.3;   // [1e-3, 10]: cold dark matter and baryons today, massive
                          // neutrinos not counted
  double omega_b = 0.0;   // [0, omega_m]: the baryons among omega_m; changes no background number
  double omega_de = 0.7;  // [-10, 10]: dark energy today
  double h = 0.7;         // [0.1, 10]: H0 / (100 km/s/Mpc)
  double w0 = -1.0;       // [-10, 10]: w(a) = w0 + wa (1 - a)
  double wa = 0.0;        // [-10, 10]: dw / d(1 - a) of dark energy
  double t_cmb = 0.0;     // 0 or [1e-3, 10] K; 0 means no radiation (photons nor neutrinos)
  neutrino_form neutrinos = neutrino_form::shared;  // which of the two statements below
  double n_eff = 3.046;   // shared, [0, 20]: shared equally by three species
  std::array<double, 3> m_nu{{0.0, 0.0, 0.0}};  // shared, [0, 10] eV each
  double n_ur = 0.0;      // species, [0, 20]: massless species at (4/11)^(1/3) T_CMB
  std::vector<massive_neutrino> ncdm;  // species: the massive ones
  curvature transverse = curvature::automatic;  // the transverse form asked for
};

// The neutrinos of the parameters as the background holds them: massless species and
// massive terms (shared: a massless species of the three goes to n_ur).
void neutrino_terms(const model_parameters& parameters, double& n_ur,
                    std::vector<neutrino_term>& massive);
// Photons and neutrinos today (the massive ones whole), in units of the critical density:
// what the dark energy of a budget that closes leaves for them.
double radiation_density(const model_parameters& parameters);
// 3 H0^2 / (8 pi G) in kg / m^3 for H0 = 100 h km/s/Mpc.
double critical_density(double h);
// N_eff: the neutrinos' early density in massless species at (4/11)^(1/3) T_CMB.
double effective_species(const model_parameters& parameters);

// The decided form of the transverse distances.
enum class transverse_form {
  flat,             // D_M = D_C
  sine,             // closed: D_M = D_H sin(sqrt(-Omega_k) D_C / D_H) / sqrt(-Omega_k)
  hyperbolic_sine,  // open: D_M = D_H sinh(sqrt(Omega_k) D_C / D_H) / sqrt(Omega_k)
};

// Below this |Omega_k| the automatic decision takes the flat forms: the curved ones differ
// from them by at most Omega_k chi^2 / 6, below 1e-11 relative for chi < 5 c/H0.
constexpr double flat_tolerance = 1e-12;

// The one curvature decision. Omega_k == 0 is flat whatever is asked; a forced form is kept
// otherwise (also against the sign of Omega_k).
transverse_form decide_transverse_form(double omega_k, curvature asked);

class inverse_fits;

// A cosmological model with every parameter, validated when made: a parameter out of its
// range throws std::invalid_argument with a message that names it. The model holds its
// fits (shared with models of the same parameters), so its kernels
// (cosmology/quantities/kernels.h) are cheap per element and safe under threads.
//
// Example: the comoving distance in Mpc of three redshifts.
// \code{.cpp}
// fentra::model_parameters p;
// p.omega_m = 0.3;
// fentra::model m = fentra::model::flat(p);
// double z[3] = {0.5, 1.0, 2.0}, d[3];
// fentra::evaluate(m, fentra::quantity::comoving, z, d, 3, fentra::units::mpc);
// \endcode
class model {
 public:
  // The model of these parameters, the curvature from Omega_k = 1 - Omega_m - Omega_de -
  // Omega_gamma - Omega_nu and parameters.transverse.
  explicit model(const model_parameters& parameters);

  // Omega_de closes the budget (Omega_k = 0 exactly) and the transverse forms are flat;
  // parameters.omega_de and parameters.transverse are not read.
  static model flat(const model_parameters& parameters);
  // The published sets as astropy has them (flat, with their T_CMB, N_eff and masses).
  // Planck 2018 (Planck Collaboration 2020, A&A 641, A6, table 2, TT,TE,EE+lowE+lensing+BAO).
  static model planck18();
  // Planck 2015 (Planck Collaboration 2016, A&A 594, A13, table 4, TT,TE,EE+lowP+lensing+ext).
  static model planck15();
  // WMAP nine-year (Hinshaw et al. 2013, ApJS 208, 19, table 4, WMAP+eCMB+BAO+H0).
  static model wmap9();
  // planck18, planck15 or wmap9; throws std::invalid_argument for another name.
  static model preset(const std::string& name);
  // model(parameters), or flat(parameters) when flat, with a background of its own: not
  // looked up among the recent backgrounds of the process nor kept with them. The same
  // bits; for batches of many distinct sets, which that lookup could never serve, whose
  // threads its lock would hold up, and which would push out the single models' fits.
  static model unshared(const model_parameters& parameters, bool flat);

  // As made, with omega_de filled in for flat() models.
  const model_parameters& parameters() const { return parameters_; }
  // Photons today; 0 without radiation (t_cmb = 0).
  double omega_gamma() const { return background_->parameters().omega_gamma; }
  // Neutrinos today, massive ones included; 0 without radiation.
  double omega_nu() const { return background_->omega_nu(); }
  // Curvature today: 1 - Omega_m - Omega_de - Omega_gamma - Omega_nu (0 exactly for flat()).
  double omega_k() const { return background_->omega_k(); }
  // The transverse form decided when made (decide_transverse_form).
  transverse_form form() const { return form_; }
  // Whether the model was made by flat() (or a preset).
  bool made_flat() const { return background_->parameters().flat; }
  // w = -1 and no radiation: the models the table forms of the cosmology class know.
  bool cosmological_constant_only() const { return background_->cosmological_constant_only(); }

  // The expansion history the kernels integrate (internal).
  const background& shape() const { return *background_; }
  // The fitted inverses (cosmology/quantities/inverse_fits.h), made on first use.
  const inverse_fits& inverses() const { return *inverses_; }

 private:
  // shared: the background from background::of (else one of its own).
  model(const model_parameters& parameters, bool flat, bool shared);

  model_parameters parameters_;
  transverse_form form_ = transverse_form::flat;
  std::shared_ptr<const background> background_;
  std::shared_ptr<const inverse_fits> inverses_;
};

}  // namespace fentra

#endif
