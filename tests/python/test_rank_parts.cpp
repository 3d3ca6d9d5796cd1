// The layout of the ranks' parts behind the Python package: moves between parts of any
// lengths and the ranges a distributed attribute gives each rank, and the evaluation that
// uses them (the table method), at every registered rank count.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/table/table_arrays.h"
#include "framework/attribute/attribute_queries.h"
#include "python/src/evaluation.h"
#include "python/src/rank_parts.h"
#include "tests/support/attribute_io.h"
#include "tests/support/bits.h"
#include "tests/support/test_support.h"

namespace {

// Part lengths of a few shapes: one rank holds all, every other rank empty, uneven, and
// the attribute's own distribution (nothing to move).
std::vector<std::vector<int>> layouts(int ranks, int total) {
  std::vector<std::vector<int>> out;
  std::vector<int> last_holds_all(ranks, 0);
  last_holds_all.back() = total;
  out.push_back(last_holds_all);
  std::vector<int> alternate(ranks, 0), uneven(ranks, 0);
  for (int k = 0; k < ranks; ++k) alternate[k] = k % 2 == 0 ? 3 : 0;
  for (int k = 0; k < ranks; ++k) uneven[k] = (k * 7 + 5) % 11;
  out.push_back(alternate);
  out.push_back(uneven);
  std::vector<int> own(ranks);
  for (int k = 0; k < ranks; ++k) own[k] = slab_distribution::local_slabs(total, ranks, k);
  out.push_back(own);
  return out;
}

int sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

TEST(RankParts, ScatterAndGatherMoveEveryElementToItsOwnerAndBack) {
  const int me = fentra_test::rank();
  for (const std::vector<int>& counts : layouts(fentra_test::size(), 29)) {
    const int total = sum(counts);
    const rank_parts parts(MPI_COMM_WORLD, counts[me]);
    ASSERT_EQ(parts.total(), total);
    int first = 0;
    for (int k = 0; k < me; ++k) first += counts[k];
    EXPECT_EQ(parts.own_part().first, first);
    EXPECT_EQ(parts.own_part().count(), counts[me]);

    std::vector<double> part(counts[me]);
    std::iota(part.begin(), part.end(), static_cast<double>(first));  // value = global index
    Attribute target(total, -1.0);
    std::vector<index_range> owned;
    for (int k = 0; k < parts.ranks(); ++k) {
      const std::vector<int> b = attribute_distribution_index(target, k);
      owned.push_back({b[0], b[1]});
    }
    std::vector<double> held(std::max(owned[me].count(), 0), -1.0);
    parts.scatter(part.data(), owned, held.data());
    for (int i = 0; i < static_cast<int>(held.size()); ++i)
      EXPECT_EQ(held[i], owned[me].first + i) << "element " << i << " on rank " << me;

    std::vector<double> back(counts[me], -1.0);
    parts.gather(held.data(), owned, back.data());
    EXPECT_EQ(back, part);
    const bool own_layout = counts == layouts(fentra_test::size(), 29).back();
    EXPECT_EQ(parts.matches(owned), own_layout || fentra_test::size() == 1);
  }
}

TEST(RankParts, TooManyElementsTogetherThrowOnEveryRankBeforeAnyWindow) {
  const std::size_t share = static_cast<std::size_t>(INT_MAX) / fentra_test::size() + 1;
  const mpi_counter::snapshot before;
  EXPECT_THROW(rank_parts(MPI_COMM_WORLD, share), std::overflow_error);
  fentra_test::expect_nothing_left(before, "after the refused layout");
}

// The evaluation on uneven parts gives what the library gives for the whole array, leaves
// no window behind and restores FENTRA_COMM.
TEST(Evaluate, UnevenPartsGiveTheLibrarysWholeResult) {
  cosmology model;
  const int me = fentra_test::rank();
  for (const std::vector<int>& counts : layouts(fentra_test::size(), 23)) {
    const int total = sum(counts);
    std::vector<double> z(total);
    for (int i = 0; i < total; ++i) z[i] = 0.05 + 0.17 * i;
    Attribute whole = fentra_test::make_attribute(z);
    std::unique_ptr<Attribute> direct(model.redshift_to_distance(whole, 3, 1));
    const std::vector<double> expected = fentra_test::read_all<double>(*direct);

    int first = 0;
    for (int k = 0; k < me; ++k) first += counts[k];
    request r;
    r.how = request::method::table;
    r.distance_type = 3;
    std::vector<double> out(counts[me], -1.0);
    MPI_Comm duplicate;
    MPI_Comm_dup(MPI_COMM_WORLD, &duplicate);
    const mpi_counter::snapshot before;
    evaluate(model, r, duplicate, z.data() + first, counts[me], out.data());
    fentra_test::expect_nothing_left(before, "by evaluate");
    EXPECT_EQ(FENTRA_COMM, MPI_COMM_WORLD);
    MPI_Comm_free(&duplicate);
    for (int i = 0; i < counts[me]; ++i) EXPECT_EQ(out[i], expected[first + i]) << "element " << first + i;
  }
}

// Parts convert the table growth alone (the precise calls go through the typed model's
// kernels): in pieces of any length it is the library's table, normalised to D(0) = 1
// exactly for today, NaN where the redshift has no finite positive a.
TEST(EvaluatePart, TableGrowthInPiecesWithThePackagesConventions) {
  cosmology model;
  std::vector<double> z;
  for (int i = 0; i < 1001; ++i) z.push_back(-0.5 + 0.0123 * i);
  const double inf = std::numeric_limits<double>::infinity();
  for (double odd : {-1.0, -2.0, inf, -inf, std::nan("")}) z.push_back(odd);
  std::vector<double> whole(z.size());
  table_growth(model, z.data(), whole.data(), z.size());
  const double zero = 0.0;
  double today = 0.0;
  table_growth(model, &zero, &today, 1);
  for (bool normalised : {false, true}) {
    request r;
    r.what = request::quantity::growth;
    r.how = request::method::table;
    r.growth_today = normalised;
    std::vector<double> out(z.size(), -1.0);
    const std::size_t first_piece = 37;  // pieces as the module converts them
    evaluate_part(model, r, z.data(), first_piece, out.data());
    evaluate_part(model, r, z.data() + first_piece, z.size() - first_piece,
                  out.data() + first_piece);
    for (std::size_t i = 0; i < z.size(); ++i) {
      const bool valid = std::isfinite(z[i]) && z[i] > -1.0;
      const double expected = !valid ? std::nan("") : normalised ? whole[i] / today : whole[i];
      EXPECT_TRUE(fentra_test::same_bits(out[i], expected)) << "z = " << z[i];
    }
    const double at_zero[] = {0.0};
    double d0 = -1.0;
    evaluate_part(model, r, at_zero, 1, &d0);
    if (normalised) {
      EXPECT_EQ(d0, 1.0);
    }
  }
}

// A request the table method does not cover is refused; a growth request on attributes is
// refused before any window exists.
TEST(EvaluatePart, RefusesWhatTheTypedKernelsCompute) {
  cosmology model;
  const double z[] = {0.5};
  double out[] = {0.0};
  request precise_growth;
  precise_growth.what = request::quantity::growth;
  request hubble;
  hubble.what = request::quantity::hubble;
  request precise_distance;
  for (const request& r : {precise_growth, hubble, precise_distance}) {
    EXPECT_THROW(evaluate_part(model, r, z, 1, out), std::logic_error);
    EXPECT_THROW(evaluate(model, r, MPI_COMM_WORLD, z, 1, out), std::logic_error);
  }
  request table_growth_request = precise_growth;
  table_growth_request.how = request::method::table;
  const mpi_counter::snapshot before;
  EXPECT_THROW(evaluate_on_attribute(model, table_growth_request, MPI_COMM_WORLD, z, 1, out),
               std::logic_error);
  fentra_test::expect_nothing_left(before, "by the refused growth request");
}

}  // namespace
