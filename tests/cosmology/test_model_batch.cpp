// Many models per call (cosmology/quantities/batch.h) against one model at a time: every
// row the very bits evaluate gives that model alone, for every quantity, both units and
// normalisations, at every thread count; a refused parameter set named by its index (the
// lowest one when several are refused) and by the parameter; and a process that makes
// many models in turn holds no more memory for it.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "cosmology/model/model.h"
#include "cosmology/quantities/batch.h"
#include "cosmology/quantities/kernels.h"
#include "tests/support/bits.h"
#include "tests/support/typed_models.h"

namespace {

using fentra::evaluation_method;
using fentra::growth_normalisation;
using fentra::model_parameters;
using fentra::quantity;
using fentra::units;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The one mass given goes into the last of the three neutrino slots, m_nu[2]; the first two stay
// massless.
model_parameters set_of(double omega_m, double omega_de, double w0, double wa, double t_cmb,
                        double heaviest_mass, double h = 0.7) {
  return fentra_test::parameters_with(omega_m, omega_de, w0, wa, t_cmb,
                                      {{0.0, 0.0, heaviest_mass}}, h);
}

// Every class of model, curved ones included (their omega_de is read only by the
// non-flat batches).
std::vector<model_parameters> every_class() {
  // The order matters: the tests below pick sets by index, and the refusal cases spoil sets by
  // index. Sets 0, 1 and 2 differ in their totals when omega_de is read: 0.3 + 0.7 = 1, 0.25 + 0.6
  // = 0.85 and 0.3 + 0.9 = 1.2. A new set belongs at the end, and the case that spoils the last
  // set (index 8) then needs its index moved.
  return {set_of(0.3, 0.7, -1.0, 0.0, 0.0, 0.0),
          set_of(0.25, 0.6, -1.0, 0.0, 0.0, 0.0),
          set_of(0.3, 0.9, -1.0, 0.0, 0.0, 0.0),
          set_of(0.3, 0.7, -0.8, -0.5, 0.0, 0.0),
          set_of(0.28, 0.7, -1.1, 0.3, 2.7255, 0.0),
          set_of(0.31, 0.69, -0.9, 0.2, 2.7255, 0.06),
          set_of(0.32, 0.75, -0.95, -0.2, 2.7255, 0.1),
          set_of(0.2, 0.8, -1.0, 0.0, 2.7255, 0.06, 0.6),
          set_of(0.35, 0.65, -0.7, -0.9, 0.0, 0.0, 0.75)};
}

std::vector<double> redshifts() {
  // Unsorted on purpose of coverage: today, a tiny redshift, a blueshift, 1 + z = 0 and a NaN come
  // first, then an even grid from 0 to 0.02 * 149 = 2.98, which makes 161 values and repeats 0.
  // The row lengths further down are computed from this size.
  std::vector<double> z = {0.0, 1e-8, 0.01, 0.3, 1.0, 2.5, 10.0, 1100.0, -0.5, -1.0, nan_value};
  for (int i = 0; i < 150; ++i) z.push_back(0.02 * i);
  return z;
}

struct setting {
  units length_units;
  growth_normalisation normalisation;
};
// Two settings are enough to meet both units and both normalisations once; the crossed pairs are
// not run.
const setting settings[] = {{units::mpc, growth_normalisation::today},
                            {units::mpc_over_h, growth_normalisation::a}};
// One, a few (fewer and more than the models), and every hardware thread.
const unsigned thread_counts[] = {1, 2, 4, 13, 0};

// Takes the same flag as the batch calls, so a single model and a batch row are built under the
// same reading of omega_de.
fentra::model one_model(const model_parameters& p, bool flat) {
  return flat ? fentra::model::flat(p) : fentra::model(p);
}

// The model alone, by the batch's default method unless told.
std::vector<double> alone(const fentra::model& m, quantity which, const std::vector<double>& z,
                          setting s, evaluation_method method = fentra::batch_evaluation) {
  std::vector<double> out(z.size());
  fentra::evaluate(m, which, z.data(), out.data(), z.size(), s.length_units, s.normalisation,
                   method);
  return out;
}

// Elements of row k of a count x n result that differ from `expected`.
std::size_t differing(const std::vector<double>& rows, std::size_t k,
                      const std::vector<double>& expected) {
  // The row length n is taken from `expected`, so element i of row k sits at k * n + i, and `rows`
  // must hold at least (k + 1) * n values. The comparison is by bits because == would count a NaN
  // as different from itself, and the redshifts include one.
  std::size_t count = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    count += !fentra_test::identical_bits(rows[k * expected.size() + i], expected[i]);
  return count;
}

// Two routes are held to the same reference: the batch that takes parameter sets directly, and the
// batch that takes models already made by make_models. A failure in only one of them tells which
// route went wrong.
TEST(ModelBatch, EveryRowIsTheModelAloneAtEveryThreadCount) {
  const std::vector<double> z = redshifts();
  const std::size_t n = z.size();
  for (bool flat : {true, false}) {
    const std::vector<model_parameters> sets = every_class();
    // The reference models are made once for each flatness, outside the loop over thread counts,
    // so every thread count is held to the same models.
    std::vector<fentra::model> singles;
    for (const model_parameters& p : sets) singles.push_back(one_model(p, flat));
    for (unsigned threads : thread_counts) {
      const std::vector<fentra::model> made =
          fentra::make_models(sets.data(), sets.size(), flat, threads);
      // Fatal, because the loops below index a row for each set and a shorter result would leave
      // rows unwritten.
      ASSERT_EQ(made.size(), sets.size());
      for (std::size_t q = 0; q < fentra::quantity_count(); ++q) {
        // The cast relies on the quantities being numbered from 0 to quantity_count() - 1 without
        // gaps.
        const quantity which = quantity(q);
        for (const setting& s : settings) {
          for (evaluation_method method : {evaluation_method::fitted,
                                           evaluation_method::integrated,
                                           evaluation_method::automatic}) {
            // Fresh zeroed buffers on each pass, so a row the batch failed to write cannot pass on
            // the results of the pass before.
            std::vector<double> from_sets(sets.size() * n), from_models(sets.size() * n);
            fentra::evaluate_batch(sets.data(), sets.size(), flat, which, z.data(),
                                   from_sets.data(), n, threads, s.length_units, s.normalisation,
                                   method);
            fentra::evaluate_batch(made.data(), made.size(), which, z.data(), from_models.data(),
                                   n, threads, s.length_units, s.normalisation, method);
            for (std::size_t k = 0; k < sets.size(); ++k) {
              const std::vector<double> expected = alone(singles[k], which, z, s, method);
              EXPECT_EQ(differing(from_sets, k, expected), 0u)
                  << fentra::describe(which).name << " set " << k << " flat " << flat
                  << " threads " << threads << " method " << int(method);
              EXPECT_EQ(differing(from_models, k, expected), 0u)
                  << fentra::describe(which).name << " model " << k << " flat " << flat
                  << " threads " << threads << " method " << int(method);
            }
          }
        }
      }
    }
  }
}

TEST(ModelBatch, MadeModelsKeepTheirParameters) {
  const std::vector<model_parameters> sets = every_class();
  const std::vector<fentra::model> made = fentra::make_models(sets.data(), sets.size(), true, 3);
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const fentra::model single = fentra::model::flat(sets[k]);
    // omega_de is compared with the single flat model's and not with the set's, since a flat model
    // does not read the one it was given: set 1 says 0.6 beside an omega_m of 0.25.
    EXPECT_TRUE(fentra_test::identical_bits(made[k].parameters().omega_de,
                                            single.parameters().omega_de)) << k;
    EXPECT_EQ(made[k].parameters().w0, sets[k].w0) << k;
    // Slot 2 is the one set_of fills, so it is the mass that can differ from 0.
    EXPECT_EQ(made[k].parameters().m_nu[2], sets[k].m_nu[2]) << k;
    EXPECT_TRUE(made[k].made_flat()) << k;
  }
}

// Each model its own redshifts, of lengths from none up, one of them evaluated in place.
TEST(ModelBatch, EachModelItsOwnRedshifts) {
  const std::vector<model_parameters> sets = every_class();
  const std::vector<fentra::model> made = fentra::make_models(sets.data(), sets.size(), false, 2);
  const std::vector<double> all = redshifts();
  std::vector<std::vector<double>> z(sets.size()), out(sets.size());
  std::vector<const double*> z_rows;
  std::vector<double*> out_rows;
  std::vector<std::size_t> n;
  for (std::size_t k = 0; k < sets.size(); ++k) {
    // With 161 redshifts the modulus is 162, which would allow the full length too. Models 0 to 8
    // get 0, 37, 74, 111, 148, 23, 60, 97 and 134 redshifts, so the work per model is uneven and
    // not in order of size.
    const std::size_t length = (k * 37) % (all.size() + 1);  // 0 for k = 0
    // Takes the last `length` values, so every row that is not empty ends at 2.98; model 1, with
    // 37 of them, starts at 0.02 * 113 = 2.26.
    z[k].assign(all.begin() + static_cast<std::ptrdiff_t>(all.size() - length), all.end());
    out[k].resize(length);
    n.push_back(length);
  }
  std::vector<std::vector<double>> in_place = z;
  for (unsigned threads : thread_counts) {
    for (std::size_t q = 0; q < fentra::quantity_count(); ++q) {
      const quantity which = quantity(q);
      z_rows.clear();
      out_rows.clear();
      // Row 3 was overwritten with results by the pass before, so its redshifts are restored
      // first. The pointers are collected after this, since the assignment may move the storage
      // they point to.
      in_place = z;
      for (std::size_t k = 0; k < sets.size(); ++k) {
        // Model 3 gets the same pointer for input and output; the other models write to a buffer
        // of their own.
        z_rows.push_back(k == 3 ? in_place[k].data() : z[k].data());
        out_rows.push_back(k == 3 ? in_place[k].data() : out[k].data());
      }
      fentra::evaluate_batch(made.data(), made.size(), which, z_rows.data(), out_rows.data(),
                             n.data(), threads, units::mpc, growth_normalisation::a);
      for (std::size_t k = 0; k < sets.size(); ++k) {
        // The reference reads z[k], never in_place[k], which for model 3 holds results by now.
        const std::vector<double> expected =
            alone(made[k], which, z[k], {units::mpc, growth_normalisation::a});
        const std::vector<double>& got = k == 3 ? in_place[k] : out[k];
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
          wrong += !fentra_test::identical_bits(got[i], expected[i]);
        EXPECT_EQ(wrong, 0u) << fentra::describe(which).name << " model " << k << " threads "
                             << threads;
      }
    }
  }
}

// The pairs and the inverses row by row, at every thread count.
TEST(ModelBatch, PairsAndInversesAreTheModelAlone) {
  const std::vector<model_parameters> sets = every_class();
  const std::vector<fentra::model> made = fentra::make_models(sets.data(), sets.size(), false, 2);
  const std::vector<double> far = redshifts();
  std::vector<double> near(far.size());
  // Steps through the redshifts by 7 so that the pairs come in both orders: pair 1 has near = 0.5
  // * 1100 = 550 against far = 1e-8, while pair 7 has near = 0.5 * 0.76 = 0.38 against far = 1100.
  // As 161 is 7 * 23, the near values repeat after 23 pairs.
  for (std::size_t i = 0; i < far.size(); ++i) near[i] = 0.5 * far[(i * 7) % far.size()];
  const std::size_t n = far.size();
  const quantity inverted[] = {quantity::comoving, quantity::luminosity,
                               quantity::distance_modulus, quantity::lookback_time,
                               quantity::comoving_volume};
  for (unsigned threads : thread_counts) {
    std::vector<double> pairs(sets.size() * n);
    // One list of pairs serves all the models, and the result has a row of n for each model, as in
    // evaluate_batch.
    fentra::angular_diameter_between_batch(made.data(), made.size(), near.data(), far.data(),
                                           pairs.data(), n, threads, units::mpc_over_h);
    for (std::size_t k = 0; k < sets.size(); ++k) {
      std::vector<double> expected(n);
      fentra::angular_diameter_between(made[k], near.data(), far.data(), expected.data(), n,
                                       units::mpc_over_h);
      EXPECT_EQ(differing(pairs, k, expected), 0u) << "pairs, model " << k;
    }
    for (quantity which : inverted) {
      // Values each model reaches and some it does not: its own quantity at the redshifts.
      const std::vector<double> values =
          alone(made[0], which, far, {units::mpc, growth_normalisation::a});
      std::vector<double> z(sets.size() * n);
      fentra::redshift_at_batch(made.data(), made.size(), which, values.data(), z.data(), n,
                                threads);
      for (std::size_t k = 0; k < sets.size(); ++k) {
        std::vector<double> expected(n);
        fentra::redshift_at(made[k], which, values.data(), expected.data(), n);
        EXPECT_EQ(differing(z, k, expected), 0u)
            << fentra::describe(which).name << " model " << k << " threads " << threads;
      }
    }
  }
  // The buffer has its full size, so the quantity is what the call is refused for: growth cannot
  // be inverted here. With two threads the exception must still reach the caller.
  std::vector<double> z(sets.size() * n);
  EXPECT_THROW(fentra::redshift_at_batch(made.data(), made.size(), quantity::growth, far.data(),
                                         z.data(), n, 2),
               std::invalid_argument);
}

// A batch makes its models apart from the process's recent backgrounds (model::unshared):
// none of its models takes a single model's background, and a single model made after the
// batch, or after a fused evaluation of sets, still finds the one an earlier single model
// of its set holds (a batch of more sets than are kept pushed it out before).
TEST(ModelBatch, BatchesLeaveTheRecentBackgroundsAlone) {
  const std::vector<model_parameters> sets = every_class();
  const std::vector<double> z = {0.5, 1.0};
  std::vector<double> out(sets.size() * z.size());
  for (unsigned threads : {1u, 3u}) {
    for (bool fused : {false, true}) {
      // Held until the end of the pass, which keeps its background alive. The address comparisons
      // below depend on that: a freed background's address could be used again for another one.
      const fentra::model single = fentra::model::flat(sets[0]);
      if (fused) {
        // The fused route returns no models, so there is no shape to compare; only the check on
        // `again` below applies to it.
        fentra::evaluate_batch(sets.data(), sets.size(), true, quantity::comoving, z.data(),
                               out.data(), z.size(), threads);
      } else {
        const std::vector<fentra::model> made =
            fentra::make_models(sets.data(), sets.size(), true, threads);
        // Set 0 made flat is the very set `single` has, so a batch that took its background from
        // the recent ones would show the same address here.
        EXPECT_NE(&made[0].shape(), &single.shape()) << "threads " << threads;
      }
      const fentra::model again = fentra::model::flat(sets[0]);
      EXPECT_EQ(&again.shape(), &single.shape()) << "threads " << threads << " fused " << fused;
    }
  }
}

// One way to spoil parameter sets, applied to a fresh every_class(). `spoil` is a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct refusal_case {
  const char* name;
  std::vector<std::size_t> bad;  // the sets spoilt, each by `spoil`
  void (*spoil)(model_parameters&);
  bool flat;
  std::string message_start;  // of the lowest spoilt set
};

// Each index in `bad` refers to every_class(), and the one in the message must be the lowest of
// them: {7, 3, 6} is named as set 3. Set 8 has w0 = -0.7, so wa = 1.5 gives w0 + wa = 0.8. The
// bounce case is not flat because it works through omega_de, which a flat batch would not read.
const refusal_case refusals[] = {
    {"omega_m below 0", {5}, [](model_parameters& p) { p.omega_m = -0.1; }, true,
     "parameter set 5: omega_m"},
    {"h as H0", {0}, [](model_parameters& p) { p.h = 70.0; }, true, "parameter set 0: h"},
    {"last set, w0 + wa", {8}, [](model_parameters& p) { p.wa = 1.5; }, true,
     "parameter set 8: w0 + wa"},
    {"a mass below 0", {2}, [](model_parameters& p) { p.m_nu[0] = -0.01; }, true,
     "parameter set 2: m_nu[0]"},
    {"a bounce", {4}, [](model_parameters& p) { p.omega_m = 0.05; p.omega_de = 1.5; }, false,
     "parameter set 4: omega_de"},
    {"several: the lowest named", {7, 3, 6}, [](model_parameters& p) { p.t_cmb = -1.0; }, true,
     "parameter set 3: t_cmb"},
};

// Returns the text of the refusal, from make_models or from the fused evaluation as `make` says.
// Only std::invalid_argument is caught; another exception leaves the function and fails the test.
std::string refusal(const std::vector<model_parameters>& sets, bool flat, unsigned threads,
                    bool make) {
  const std::vector<double> z = {0.5, 1.0};
  std::vector<double> out(sets.size() * z.size());
  try {
    if (make)
      fentra::make_models(sets.data(), sets.size(), flat, threads);
    else
      fentra::evaluate_batch(sets.data(), sets.size(), flat, quantity::distance_modulus,
                             z.data(), out.data(), z.size(), threads);
  } catch (const std::invalid_argument& refused) {
    return refused.what();
  }
  // Does not begin with "parameter set", so a batch that wrongly accepts the sets fails the prefix
  // check of the caller.
  return "(nothing refused)";
}

TEST(ModelBatch, RefusedSetNamedByIndexAndParameter) {
  for (const refusal_case& c : refusals) {
    // Copied anew for each case, so the damage of one case does not reach the next.
    std::vector<model_parameters> sets = every_class();
    for (std::size_t k : c.bad) c.spoil(sets[k]);
    for (unsigned threads : thread_counts)
      for (bool make : {true, false}) {
        const std::string message = refusal(sets, c.flat, threads, make);
        // rfind from position 0 can match only at the very start, so 0 means the message begins
        // with the expected text; what follows the parameter's name is left free.
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u)
            << c.name << " threads " << threads << ": " << message;
      }
  }
}

// A slice of the sets: its models are those of the whole, a refusal names the index in the
// whole.
TEST(ModelBatch, ASliceNamesTheIndexInTheWhole) {
  std::vector<model_parameters> sets = every_class();
  const std::vector<fentra::model> whole = fentra::make_models(sets.data(), sets.size(), true, 2);
  // The arguments after the pointer are the first index and the count: this makes the models of
  // sets 4, 5 and 6. Their omega_m (0.28, 0.31, 0.32) differ, so a slice shifted by one would
  // show.
  const std::vector<fentra::model> slice = fentra::make_models(sets.data(), 4, 3, true, 2);
  ASSERT_EQ(slice.size(), 3u);
  for (std::size_t k = 0; k < slice.size(); ++k)
    EXPECT_EQ(slice[k].parameters().omega_m, whole[4 + k].parameters().omega_m) << k;
  // Set 3 lies just before the slice of sets 4 to 8 and must not be looked at. Set 6 is the
  // slice's third, so a message counting from the slice's start would say 2.
  sets[3].h = -1.0;
  sets[6].h = -1.0;
  for (unsigned threads : thread_counts) {
    try {
      fentra::make_models(sets.data(), 4, 5, true, threads);
      ADD_FAILURE() << "nothing refused, threads " << threads;
    } catch (const std::invalid_argument& refused) {
      EXPECT_EQ(std::string(refused.what()).rfind("parameter set 6: h", 0), 0u) << refused.what();
    }
  }
}

// Resident memory of this process in bytes.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  // The first two fields of statm are the total size and the resident size, both in pages. If the
  // file cannot be read both stay 0, and so does the result.
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// 2e4 models, each with its own parameters (a few with photons and a neutrino), made and
// used in batches: what the first thousands settle to stays.
TEST(ModelBatch, MemoryStaysFlatOverManyModels) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer keeps freed memory resident (its quarantine)";
#endif
  // Forty batches, with the reference reading after the fourth. Both `total` and `settled_after`
  // must be multiples of `per_batch`: the reading is taken only when a batch ends exactly at
  // `settled_after`. The 16 MiB allowed over the other 18000 models is about 930 bytes each, so a
  // leak of 1 kB per model fails.
  constexpr std::size_t total = 20000;
  constexpr std::size_t per_batch = 500;
  constexpr std::size_t settled_after = 2000;
  constexpr std::size_t allowed_growth = std::size_t(16) << 20;
  std::vector<double> z(100);
  for (std::size_t i = 0; i < z.size(); ++i) z[i] = 0.01 + 0.02 * static_cast<double>(i);
  // Allocated once and reused by all the batches, so the results add nothing to the growth
  // measured.
  std::vector<double> out(per_batch * z.size());
  std::size_t settled = 0;
  for (std::size_t first = 0; first < total; first += per_batch) {
    std::vector<model_parameters> sets;
    for (std::size_t k = first; k < first + per_batch; ++k) {
      // Runs from 0 to just below 1 over the whole test, so no two models share their parameters:
      // omega_m goes from 0.2 to 0.4, w0 from -1.2 to -0.8 and wa from 0.3 to -0.3. Their sum w0 +
      // wa stays between -0.9 and -1.1.
      const double t = static_cast<double>(k) / total;
      // Ten models in each batch of 500, the first of the batch among them.
      const bool radiation = k % 50 == 0;
      sets.push_back(set_of(0.2 + 0.2 * t, 0.7, -1.2 + 0.4 * t, 0.3 - 0.6 * t,
                            radiation ? 2.7255 : 0.0, radiation ? 0.06 : 0.0));
    }
    const std::vector<fentra::model> made = fentra::make_models(sets.data(), sets.size(), true, 4);
    fentra::evaluate_batch(made.data(), made.size(), quantity::distance_modulus, z.data(),
                           out.data(), z.size(), 4);
    // The last model at z = 1.99: a plausible modulus shows the batch was really evaluated to its
    // end. A NaN fails both comparisons.
    ASSERT_TRUE(out.back() > 40.0 && out.back() < 50.0) << out.back();
    // Read while this batch's models are still alive, so the reference includes one batch in use.
    if (first + per_batch == settled_after) settled = resident_bytes();
  }
  const std::size_t last = resident_bytes();
  // The allowance is added to `settled` and not compared with a difference, which would wrap round
  // in unsigned arithmetic if memory had shrunk.
  EXPECT_LT(last, settled + allowed_growth)
      << "resident " << (last >> 20) << " MiB after " << total << " models, "
      << (settled >> 20) << " MiB after " << settled_after;
}

}  // namespace
