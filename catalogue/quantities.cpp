#include "catalogue/quantities.h"

namespace {

constexpr double precise_speed_of_light = 299792.458;  // km/s
constexpr double table_speed_of_light = 300000.0;      // km/s, the table forms' constant

}  // namespace

quantity_converter::quantity_converter(const catalogue_options& options) : options_(options) {
  model_.omega_matter = options.omega_m;
  model_.omega_lambda = options.omega_lambda;
  model_.h = options.h;
  model_.curvature_sign = curvature_sign_of(options);
}

double quantity_converter::speed_of_light() const {
  return options_.method == conversion_method::precise ? precise_speed_of_light
                                                       : table_speed_of_light;
}

Attribute quantity_converter::block_of(const double* redshifts, int count) const {
  const int rows = count + static_cast<int>(range_rows_.size());
  Attribute block(rows, 0.0);
  block.put<double>(0, count - 1, const_cast<double*>(redshifts));
  if (!range_rows_.empty())
    block.put<double>(count, rows - 1, const_cast<double*>(range_rows_.data()));
  return block;
}

void quantity_converter::convert(quantity q, Attribute& block, const double* redshifts,
                                 int count, double* out) {
  Attribute result = q == quantity::hubble ? hubble(redshifts, count) : table(q, block);
  result.get<double>(0, count - 1, out);
  if (q == quantity::growth && options_.method == conversion_method::table &&
      options_.normalisation == growth_normalisation::today) {
    const double today = table_growth_today();
    for (int i = 0; i < count; ++i) out[i] /= today;
  }
}

Attribute quantity_converter::table(quantity q, Attribute& block) {
  const int h_units = options_.h_units ? 1 : 0;
  if (is_distance(q)) {
    std::unique_ptr<Attribute> result(
        model_.redshift_to_distance(block, distance_type_of(q), h_units));
    return std::move(*result);
  }
  return model_.redshift_to_growth(block);  // normalised to D = a; convert rescales
}

double quantity_converter::table_growth_today() {
  if (std::isnan(growth_today_)) {
    Attribute today(1, 0.0);
    Attribute growth = model_.redshift_to_growth(today);
    growth.get<double>(0, 0, &growth_today_);
  }
  return growth_today_;
}

// H(a) = 100 E(a) at a = 1 / (1 + z): the same under either method.
Attribute quantity_converter::hubble(const double* redshifts, int count) {
  std::vector<double> scale_factors(redshifts, redshifts + count);
  for (double& a : scale_factors) a = 1.0 / (1.0 + a);
  Attribute a(count, 0.0);
  a.put<double>(0, count - 1, scale_factors.data());
  return model_.hubble(a);
}
