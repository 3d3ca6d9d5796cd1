// The forms on plain memory against the attribute forms: every rank converts its own part
// of the input (uneven parts, rank 0 with none when there are several ranks), and the
// gathered results must equal the attribute form's on the whole input bit for bit. For the
// table distance the parts cover different redshift ranges, so a rank that built its table
// from its own part alone would differ.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/precise/arrays.h"
#include "cosmology/table/table_arrays.h"
#include "tests/support/attribute_io.h"
#include "tests/support/bits.h"
#include "tests/support/cosmology_models.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using plain_form = std::function<void(const cosmology&, const double*, double*, std::size_t)>;
using attribute_form = std::function<Attribute(cosmology&, Attribute&)>;

struct form_case {
  std::string name;
  double input_scale;  // redshifts for the forward forms, distances in h^-1 Mpc for the inverse
  attribute_form on_attribute;
  plain_form on_memory;
};

using fentra_test::taken;

std::vector<form_case> forms() {
  std::vector<form_case> f;
  for (int type = 0; type <= 3; ++type) {
    const int h_units = type % 2;
    const std::string suffix = " type " + std::to_string(type);
    f.push_back({"precise distance" + suffix, 1.0,
                 [=](cosmology& c, Attribute& z) {
                   return taken(c.redshift_to_distance_precise(z, type, h_units));
                 },
                 [=](const cosmology& c, const double* z, double* d, std::size_t n) {
                   precise_distances(c, z, d, n, type, h_units);
                 }});
    f.push_back({"table distance" + suffix, 1.0,
                 [=](cosmology& c, Attribute& z) {
                   return taken(c.redshift_to_distance(z, type, h_units));
                 },
                 [=](const cosmology& c, const double* z, double* d, std::size_t n) {
                   table_distances(c, z, d, n, type, h_units);
                 }});
  }
  for (int normalisation : {0, 1})
    f.push_back({"precise growth normalisation " + std::to_string(normalisation), 1.0,
                 [=](cosmology& c, Attribute& z) {
                   return c.redshift_to_growth_precise(z, normalisation);
                 },
                 [=](const cosmology& c, const double* z, double* d, std::size_t n) {
                   precise_growth(c, z, d, n, normalisation);
                 }});
  f.push_back({"table growth", 1.0,
               [](cosmology& c, Attribute& z) { return c.redshift_to_growth(z); },
               [](const cosmology& c, const double* z, double* d, std::size_t n) {
                 table_growth(c, z, d, n);
               }});
  f.push_back({"growth rate", 1.0,
               [](cosmology& c, Attribute& z) { return c.redshift_to_growth_rate(z); },
               [](const cosmology& c, const double* z, double* d, std::size_t n) {
                 precise_growth_rates(c, z, d, n);
               }});
  f.push_back({"redshift at distance", 1500.0,
               [](cosmology& c, Attribute& d) { return taken(c.distance_to_redshift(d, 1)); },
               [](const cosmology& c, const double* d, double* z, std::size_t n) {
                 precise_redshifts(c, d, z, n, 1);
               }});
  return f;
}

// The last one is a model the precise forms do not take: NaN and a message in both forms.
const fentra_test::named_model models[] = {
    {"flat", 0.27, 0.73, 0}, {"closed", 0.3, 0.8, 1}, {"open", 0.3, 0.6, -1}, {"empty", 0.0, 0.5, 0}};

struct input_case {
  const char* name;
  int count;
  bool valid;  // false: no valid redshift anywhere
};
const input_case input_cases[] = {
    {"one element", 1, true}, {"uneven parts", 37, true}, {"several chunks", 1000, true},
    {"no valid redshift", 23, false}};

// Values rising with the index, so that each rank's part has its own range; z = 0, the
// invalid ones and blueshifts among them.
std::vector<double> inputs(const input_case& c, double scale) {
  std::vector<double> v(c.count);
  for (int i = 0; i < c.count; ++i) v[i] = 6.0 * scale * (i + 0.5) / c.count;
  if (!c.valid) {
    const double invalid[] = {nan_value, -1.0, inf, -inf, -3.0};
    for (int i = 0; i < c.count; ++i) v[i] = invalid[i % 5];
    return v;
  }
  v[0] = 0.0;
  const double special[] = {nan_value, -1.0, -0.5, inf, -inf, -0.01};
  if (c.count >= 16)
    for (int k = 0; k < 6; ++k) v[(k * 5 + 3) % c.count] = special[k];
  return v;
}

// Rank r's part [first, first + length): rank 0 takes none when there are several ranks,
// the others uneven shares.
struct part_range {
  int first;
  int length;
};
part_range part_of(int rank, int ranks, int n) {
  if (ranks == 1) return {0, n};
  std::vector<int> weight(ranks, 0);
  int total = 0;
  for (int r = 1; r < ranks; ++r) total += (weight[r] = r);
  int first = 0;
  for (int r = 0; r < rank; ++r) first += n * weight[r] / total;
  const int last = rank == ranks - 1 ? n : first + n * weight[rank] / total;
  return {first, last - first};
}

// Every rank's results of the plain form on its own part, gathered in rank order.
std::vector<double> by_parts(const form_case& f, const cosmology& c,
                             const std::vector<double>& values) {
  const int ranks = fentra_test::size(), n = static_cast<int>(values.size());
  const part_range mine = part_of(fentra_test::rank(), ranks, n);
  std::vector<double> results(mine.length);
  f.on_memory(c, values.data() + mine.first, results.data(), results.size());
  std::vector<int> counts(ranks), offsets(ranks);
  for (int r = 0; r < ranks; ++r) {
    const part_range p = part_of(r, ranks, n);
    counts[r] = p.length;
    offsets[r] = p.first;
  }
  std::vector<double> all(n);
  MPI_Allgatherv(results.data(), mine.length, MPI_DOUBLE, all.data(), counts.data(),
                 offsets.data(), MPI_DOUBLE, MPI_COMM_WORLD);
  return all;
}

TEST(PlainArrays, PartsGiveTheAttributeFormsResultsBitForBit) {
  const mpi_counter::snapshot before;
  for (const form_case& f : forms()) {
    for (const fentra_test::named_model& m : models) {
      cosmology c = m.model();
      for (const input_case& in : input_cases) {
        const std::vector<double> values = inputs(in, f.input_scale);
        const int n = static_cast<int>(values.size());
        Attribute z = fentra_test::make_attribute(values);
        const std::vector<double> want = fentra_test::read_all<double>(f.on_attribute(c, z), n);
        const std::vector<double> got = by_parts(f, c, values);
        int differing = 0;
        for (int i = 0; i < n; ++i)
          if (!fentra_test::identical_bits(got[i], want[i]) && differing++ < 3)
            ADD_FAILURE() << f.name << ", " << m.name << " model, " << in.name << ": element "
                          << i << " (" << values[i] << ") gives " << got[i] << " against "
                          << want[i];
        EXPECT_EQ(differing, 0) << f.name << ", " << m.name << " model, " << in.name;
      }
    }
  }
  fentra_test::expect_nothing_left(before, "plain arrays");
}

// A bad argument is reported as the attribute forms report it, once per call, with NaN.
// The precise forms may write their results over their input: the same bits as into a
// separate buffer, over inputs of whole chunks and a shorter last one (the chunks of a
// separate input are read where they lie, those of an overwritten one from a copy).
TEST(PlainArrays, PreciseFormsGiveTheSameBitsInPlace) {
  const input_case several_chunks = input_cases[2];
  ASSERT_GT(several_chunks.count, 2 * precise_chunk);
  for (const form_case& f : forms()) {
    if (f.name.rfind("table", 0) == 0) continue;  // only the precise forms promise this
    for (const fentra_test::named_model& m : models) {
      if (&m == &models[std::size(models) - 1]) continue;  // not taken: NaN either way
      const cosmology c = m.model();
      const std::vector<double> values = inputs(several_chunks, f.input_scale);
      std::vector<double> apart(values.size()), in_place = values;
      f.on_memory(c, values.data(), apart.data(), values.size());
      f.on_memory(c, in_place.data(), in_place.data(), in_place.size());
      int differing = 0;
      for (std::size_t i = 0; i < values.size(); ++i)
        if (!fentra_test::identical_bits(in_place[i], apart[i]) && differing++ < 3)
          ADD_FAILURE() << f.name << ", " << m.name << " model: element " << i << " ("
                        << values[i] << ") gives " << in_place[i] << " in place against "
                        << apart[i];
      EXPECT_EQ(differing, 0) << f.name << ", " << m.name << " model";
    }
  }
}

TEST(PlainArrays, BadArgumentsGiveOneLineAndNaN) {
  const cosmology c = fentra_test::cosmology_with(0.3, 0.7, 0);
  const double z[3] = {0.0, 0.5, 2.0};
  double d[3] = {0.0, 0.0, 0.0};
  testing::internal::CaptureStderr();
  precise_distances(c, z, d, 3, 4, 1);
  const std::string type_message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(type_message,
            "ERROR in redshift_to_distance_precise:distance type must be 0 to 3; distances set "
            "to NaN\n");
  for (double v : d) EXPECT_TRUE(std::isnan(v));
  testing::internal::CaptureStderr();
  precise_growth(c, z, d, 3, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR in redshift_to_growth_precise:normalisation must be 0 or 1; growth factors set "
            "to NaN\n");
  for (double v : d) EXPECT_TRUE(std::isnan(v));
}

// The table form reports as its attribute form does, once per call: an unusable h with Mpc
// gives NaN, an unlisted type keeps its result.
TEST(PlainArrays, TableDistancesReportTheirArgumentsOnce) {
  cosmology c = fentra_test::cosmology_with(0.3, 0.7, 0);
  const double z[3] = {0.0, 0.5, 2.0};
  double d[3] = {0.0, 0.0, 0.0};
  double luminosity[3] = {0.0, 0.0, 0.0};
  table_distances(c, z, luminosity, 3, 3, 1);
  fentra_test::stderr_capture type_messages;
  table_distances(c, z, d, 3, 4, 1);
  EXPECT_EQ(type_messages.lines(),
            std::vector<std::string>{fentra_test::messages::unlisted_type_luminosity});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d[i], luminosity[i]) << "element " << i;
  c.h = 0.0;
  fentra_test::stderr_capture h_messages;
  table_distances(c, z, d, 3, 0, 0);
  EXPECT_EQ(h_messages.lines(), std::vector<std::string>{fentra_test::messages::unusable_h(
                                    "redshift_to_distance", "distances")});
  for (double v : d) EXPECT_TRUE(std::isnan(v));
}

}  // namespace
