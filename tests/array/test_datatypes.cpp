// MPI datatypes: the element datatype of each array element type, and the nested
// cross-section type built by mpi_type_trait<non_c_d_md<T>>::get.
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/array/da.h"
#include "framework/array/mpi_type_trait.h"
#include "tests/support/test_support.h"

namespace {

// ---- Element datatypes ----

// `predefined` is the expected MPI constant, or MPI_DATATYPE_NULL for a composite type of
// `doubles` doubles.
template <class T>
void check_element_type(int expected_size, MPI_Datatype predefined, int doubles) {
  SCOPED_TRACE("element size " + std::to_string(expected_size));
  const mpi_counter::snapshot before;
  {
    da<T> a;
    a.da_create({5, 2}, MPI_COMM_WORLD, 0);
    da<T> b(a);  // each array owns its own element type
    EXPECT_EQ(a.da_element_size, expected_size);
    EXPECT_EQ(static_cast<int>(sizeof(T)), expected_size);
    int size = 0;
    MPI_Type_size(a.da_datatype, &size);
    EXPECT_EQ(size, expected_size);
    MPI_Aint lb = -1, extent = 0;
    MPI_Type_get_extent(a.da_datatype, &lb, &extent);
    EXPECT_EQ(lb, 0);
    EXPECT_EQ(extent, expected_size);

    int n_ints = 0, n_addresses = 0, n_types = 0, combiner = 0;
    MPI_Type_get_envelope(a.da_datatype, &n_ints, &n_addresses, &n_types, &combiner);
    if (predefined != MPI_DATATYPE_NULL) {
      EXPECT_TRUE(a.da_datatype == predefined);
      EXPECT_TRUE(b.da_datatype == predefined);
      EXPECT_EQ(combiner, MPI_COMBINER_NAMED);
      EXPECT_EQ(before.datatypes_added(), 0);
    } else {
      // A committed contiguous run of doubles, one per array.
      EXPECT_EQ(combiner, MPI_COMBINER_CONTIGUOUS);
      EXPECT_FALSE(a.da_datatype == b.da_datatype);
      EXPECT_EQ(before.datatypes_added(), 2);
      EXPECT_EQ(n_ints, 1);
      EXPECT_EQ(n_types, 1);
      if (combiner == MPI_COMBINER_CONTIGUOUS && n_ints == 1 && n_types == 1) {
        int count = 0;
        MPI_Aint unused = 0;
        MPI_Datatype inner = MPI_DATATYPE_NULL;
        MPI_Type_get_contents(a.da_datatype, 1, 0, 1, &count, &unused, &inner);
        EXPECT_EQ(count, doubles);
        EXPECT_TRUE(inner == MPI_DOUBLE);  // predefined: returned as is, not to be freed
      }
    }
    a.da_free();  // releases the array's own element type
    EXPECT_EQ(before.datatypes_added(), predefined != MPI_DATATYPE_NULL ? 0 : 1);
    a.da_create({3}, MPI_COMM_WORLD, 0);  // a re-created array makes a new one
    EXPECT_EQ(before.datatypes_added(), predefined != MPI_DATATYPE_NULL ? 0 : 2);
  }
  fentra_test::expect_nothing_left(before);
}

TEST(ElementDatatype, SizesHandlesAndOwnership) {
  check_element_type<double>(8, MPI_DOUBLE, 0);
  check_element_type<float>(4, MPI_FLOAT, 0);
  check_element_type<int>(4, MPI_INT, 0);
  check_element_type<char>(1, MPI_CHAR, 0);
  check_element_type<Vector2>(16, MPI_DATATYPE_NULL, 2);
  check_element_type<fftw_complex>(16, MPI_DATATYPE_NULL, 2);
  check_element_type<Vector3>(24, MPI_DATATYPE_NULL, 3);
}

// ---- Cross-section types ----

// Offsets, in base elements, that the type should select: i0 + i1*d0 + i2*d0*d1 + ...
std::vector<int> model_offsets(const std::vector<int>& counts, const std::vector<int>& extents) {
  std::vector<int> offsets(1, 0);
  int stride = 1;
  for (std::size_t k = 0; k < extents.size(); ++k) {
    std::vector<int> next;
    for (int i = 0; i < counts[k]; ++i)  // earlier dimensions vary fastest
      for (int inner : offsets) next.push_back(inner + i * stride);
    offsets = next;
    stride *= extents[k];
  }
  return offsets;
}

struct cross_section_case {
  std::vector<int> counts;
  std::vector<int> extents;
  std::vector<int> offsets;  // in the order the type selects them
  int extent;                // in base elements
};

// Packs `instances` consecutive instances of `type` out of a buffer whose values are their
// own indices and returns the values packed, i.e. the offsets the type selects.
template <class B>
std::vector<int> packed_offsets(MPI_Datatype type, int extent, int instances) {
  std::vector<B> source(static_cast<std::size_t>(extent) * instances + 1);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<B>(i);
  int bytes = 0;
  MPI_Pack_size(instances, type, MPI_COMM_SELF, &bytes);
  std::vector<char> packed(bytes + 1);
  int position = 0;
  MPI_Pack(source.data(), instances, type, packed.data(), bytes, &position, MPI_COMM_SELF);
  // Unpack as plain base elements to read the values back.
  std::vector<B> values(position / sizeof(B));
  int read = 0;
  MPI_Unpack(packed.data(), position, &read, values.data(), static_cast<int>(values.size()),
             mpi_element_type<B>::create(), MPI_COMM_SELF);
  return std::vector<int>(values.begin(), values.end());
}

template <class B>
void check_cross_section(const cross_section_case& c) {
  SCOPED_TRACE("base size " + std::to_string(sizeof(B)) + ", counts " +
               testing::PrintToString(c.counts) + ", extents " + testing::PrintToString(c.extents));
  const mpi_counter::snapshot before;
  mpi_type_trait<non_c_d_md<B>> trait;
  const MPI_Datatype type = trait.get(c.counts, c.extents);
  EXPECT_TRUE(trait.type == type);
  EXPECT_EQ(before.datatypes_added(), 1) << "get must leave exactly the returned type";

  MPI_Aint lb = -1, extent = 0;
  MPI_Type_get_extent(type, &lb, &extent);
  EXPECT_EQ(lb, 0);
  EXPECT_EQ(extent, static_cast<MPI_Aint>(c.extent * sizeof(B)));
  int size = -1;
  MPI_Type_size(type, &size);
  EXPECT_EQ(size, static_cast<int>(c.offsets.size() * sizeof(B)));

  EXPECT_EQ(packed_offsets<B>(type, c.extent, 1), c.offsets);
  // Consecutive instances lie one extent apart: the second selects the same pattern shifted.
  std::vector<int> twice = c.offsets;
  for (int o : c.offsets) twice.push_back(o + c.extent);
  EXPECT_EQ(packed_offsets<B>(type, c.extent, 2), twice);

  MPI_Datatype owned = type;
  MPI_Type_free(&owned);
  fentra_test::expect_nothing_left(before, "after freeing the returned type");
}

TEST(CrossSectionType, DocumentedCases) {
  const std::vector<cross_section_case> cases = {
      {{1}, {1}, {0}, 1},
      {{2}, {4}, {0, 1}, 4},
      {{2, 3}, {4, 5}, {0, 1, 4, 5, 8, 9}, 20},
      {{2, 3, 7, 9}, {4, 5}, {0, 1, 4, 5, 8, 9}, 20},  // counts beyond the extents ignored
      {{3}, {3}, {0, 1, 2}, 3},
  };
  for (const cross_section_case& c : cases) {
    check_cross_section<double>(c);
    check_cross_section<float>(c);
  }
}

TEST(CrossSectionType, DeeperNestingAgainstModel) {
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> shapes = {
      {{2, 2, 2}, {3, 2, 4}}, {{1, 3, 2}, {5, 3, 2}}, {{3, 1}, {3, 6}},
      {{4, 2, 1, 2}, {4, 3, 2, 2}}, {{0, 2}, {3, 2}}, {{2, 0}, {2, 4}},
  };
  for (const auto& s : shapes) {
    cross_section_case c{s.first, s.second, model_offsets(s.first, s.second), 1};
    for (int d : s.second) c.extent *= d;
    check_cross_section<double>(c);
    check_cross_section<float>(c);
  }
}

}  // namespace
