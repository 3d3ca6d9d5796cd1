// Life cycle of da<T>: default construction, copy, assignment, move, release and
// re-creation, with the windows and datatypes each step makes and releases.
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/array/da.h"
#include "host/fentra_comm.h"
#include "tests/support/element_values.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::value_at;
using fentra_test::window_bytes;

template <class T>
int first_local_element(const da<T>& a) {
  return a.da_distribution_index(a.da_rank)[0];
}

// Writes value_at(global index, salt) into every element this rank stores.
template <class T>
void fill(da<T>& a, int salt) {
  const int stored = window_bytes(a) / a.da_element_size;
  const int first = first_local_element(a);
  for (int i = 0; i < stored; ++i) a.da_data[i] = value_at<T>(first + i, salt);
}

// Expects local elements [begin, end) to hold value_at(global index, salt); reports the
// first mismatch only.
template <class T>
void expect_local_values(const da<T>& a, int salt, int begin, int end) {
  const int first = first_local_element(a);
  for (int i = begin; i < end; ++i) {
    if (!(a.da_data[i] == value_at<T>(first + i, salt))) {
      ADD_FAILURE() << "local element " << i << " is " << a.da_data[i] << ", expected "
                    << value_at<T>(first + i, salt);
      return;
    }
  }
}

template <class T>
std::vector<int> table(const da<T>& a) {
  return std::vector<int>(a.da_last_slab, a.da_last_slab + a.da_n_ranks);
}

// A second communicator over the same ranks, so that "the source's communicator" differs
// from FENTRA_COMM and MPI_COMM_WORLD.
struct dup_comm {
  MPI_Comm comm = MPI_COMM_NULL;
  dup_comm() { MPI_Comm_dup(MPI_COMM_WORLD, &comm); }
  ~dup_comm() { MPI_Comm_free(&comm); }
};

// Builds a default-constructed array while FENTRA_COMM is `comm`.
template <class T>
da<T> default_on(MPI_Comm comm) {
  struct restore {
    MPI_Comm saved = FENTRA_COMM;
    ~restore() { FENTRA_COMM = saved; }
  } guard;
  FENTRA_COMM = comm;
  return da<T>();
}

// Tags a window with an attribute whose delete callback counts the window's release: it
// tells a kept window from a re-created one even if MPI recycles the handle.
class window_tag {
 public:
  window_tag() { MPI_Win_create_keyval(MPI_WIN_NULL_COPY_FN, &on_delete, &key_, &released_); }
  ~window_tag() { MPI_Win_free_keyval(&key_); }
  window_tag(const window_tag&) = delete;
  window_tag& operator=(const window_tag&) = delete;

  void mark(MPI_Win win) { MPI_Win_set_attr(win, key_, this); }
  bool marked(MPI_Win win) const {
    void* value = nullptr;
    int flag = 0;
    MPI_Win_get_attr(win, key_, &value, &flag);
    return flag != 0;
  }
  int released() const { return released_; }

 private:
  static int on_delete(MPI_Win, int, void*, void* extra) {
    ++*static_cast<int*>(extra);
    return MPI_SUCCESS;
  }
  int key_ = MPI_KEYVAL_INVALID;
  int released_ = 0;
};

// Every test leaves no window and no derived datatype behind.
class ArrayLifecycle : public testing::Test {
 protected:
  void TearDown() override { fentra_test::expect_nothing_left(before_, "by the test"); }
  mpi_counter::snapshot before_;
};

template <class T>
void expect_placeholder(const da<T>& a, const std::vector<int>& dims, MPI_Comm comm) {
  EXPECT_EQ(a.da_size(), 0);
  EXPECT_EQ(a.da_get_dimensions(), dims);
  EXPECT_TRUE(a.da_comm == comm);
  EXPECT_EQ(window_bytes(a), a.da_element_size);  // one element
  EXPECT_EQ(table(a), std::vector<int>(a.da_n_ranks, 0));
  for (int k = 0; k < a.da_n_ranks; ++k)
    EXPECT_EQ(a.da_distribution(k), (std::vector<int>{k == 0 ? 0 : 1, 0})) << "rank " << k;
}

TEST_F(ArrayLifecycle, DefaultConstructorMakesAPlaceholderOnFentraComm) {
  {
    const mpi_counter::snapshot s;
    da<double> a;
    expect_placeholder(a, {0}, FENTRA_COMM);
    EXPECT_EQ(s.windows_added(), 1);
    EXPECT_EQ(s.datatypes_added(), 0);
  }
  dup_comm other;
  const mpi_counter::snapshot s;
  da<Vector3> b = default_on<Vector3>(other.comm);  // FENTRA_COMM is read at construction
  EXPECT_TRUE(FENTRA_COMM == MPI_COMM_WORLD);
  expect_placeholder(b, {0}, other.comm);
  EXPECT_EQ(s.windows_added(), 1);
  EXPECT_EQ(s.datatypes_added(), 1);
}

TEST_F(ArrayLifecycle, CopyOfAFirstDimensionZeroArrayIsAPlaceholderOnTheSourceComm) {
  dup_comm other;
  const da<double> source = default_on<double>(other.comm);
  const da<double> copy(source);
  expect_placeholder(copy, {0}, other.comm);
  EXPECT_NE(copy.da_win, source.da_win);

  da<Vector3> wide;
  wide.da_free();
  wide.da_internal_create({0, 4}, other.comm, 0);
  const da<Vector3> wide_copy(wide);
  expect_placeholder(wide_copy, {0, 4}, other.comm);
}

TEST_F(ArrayLifecycle, CopyOfAnArrayWithoutElementsIsCreated) {
  da<double> source;
  source.da_create({3, 0}, MPI_COMM_WORLD, 0);
  const da<double> copy(source);
  EXPECT_EQ(copy.da_get_dimensions(), (std::vector<int>{3, 0}));
  EXPECT_EQ(copy.da_size(), 0);
  EXPECT_EQ(copy.da_local_slabs, source.da_local_slabs);
  EXPECT_EQ(table(copy), table(source));
  EXPECT_EQ(table(copy).back(), 2);  // created, not a placeholder
  EXPECT_EQ(window_bytes(copy), 0);
  EXPECT_EQ(window_bytes(source), 0);
  for (int k = 0; k < copy.da_n_ranks; ++k) {
    const std::vector<int> range = copy.da_distribution_index(k);
    EXPECT_EQ(range[1], range[0] - 1) << "rank " << k;
  }
}

TEST_F(ArrayLifecycle, SelfAssignmentReportsAndChangesNothing) {
  da<double> a;
  a.da_create({5, 2}, MPI_COMM_WORLD, 1);
  fill(a, 3);
  const MPI_Win win = a.da_win;
  const double* data = a.da_data;
  const int stored = window_bytes(a) / a.da_element_size;
  da<double>& alias = a;
  fentra_test::stderr_capture capture;
  const mpi_counter::snapshot s;
  a = alias;
  EXPECT_EQ(s.calls_made(), 0);
  EXPECT_EQ(capture.text(), fentra_test::messages::self_assignment + "\n");
  EXPECT_EQ(a.da_win, win);
  EXPECT_EQ(a.da_data, data);
  EXPECT_EQ(a.da_get_dimensions(), (std::vector<int>{5, 2}));
  EXPECT_EQ(a.da_extra_slabs, 1);
  expect_local_values(a, 3, 0, stored);
}

template <class T>
void check_assignment_to_default(MPI_Comm comm) {
  window_tag tag;
  da<T> source;
  source.da_create({7, 3}, comm, 0);
  fill(source, 1);
  da<T> target;  // on FENTRA_COMM
  tag.mark(target.da_win);
  const mpi_counter::snapshot s;
  target = source;
  EXPECT_EQ(tag.released(), 1) << "the placeholder window is released";
  EXPECT_EQ(s.windows_added(), 0);
  EXPECT_EQ(s.datatypes_added(), 0);
  EXPECT_TRUE(target.da_comm == comm);
  EXPECT_EQ(target.da_get_dimensions(), source.da_get_dimensions());
  EXPECT_EQ(target.da_size(), 21);
  EXPECT_EQ(target.da_local_slabs, source.da_local_slabs);
  EXPECT_EQ(table(target), table(source));
  EXPECT_EQ(window_bytes(target), window_bytes(source));
  EXPECT_NE(target.da_data, source.da_data);
  expect_local_values(target, 1, 0, source.da_local_count());
}

TEST_F(ArrayLifecycle, AssignmentToADefaultArrayRecreatesOnTheSourceComm) {
  dup_comm other;
  check_assignment_to_default<double>(other.comm);
  check_assignment_to_default<Vector3>(other.comm);
}

// Copies and assignments pass no extra slabs on: the result holds the source's share of
// the first dimension only, also on the last rank.
TEST_F(ArrayLifecycle, CopyAndAssignmentDropExtraSlabs) {
  struct shape {
    std::vector<int> dims;
    int extra;
  };
  const std::vector<shape> shapes = {{{7, 3}, 2}, {{2}, 1}, {{5}, 3}, {{1, 2}, 1}};
  for (const shape& sh : shapes) {
    SCOPED_TRACE("dims " + testing::PrintToString(sh.dims) + " extra " + std::to_string(sh.extra));
    da<double> source;
    source.da_create(sh.dims, MPI_COMM_WORLD, sh.extra);
    fill(source, 2);
    std::vector<int> expected_table = table(source);
    expected_table.back() -= sh.extra;
    const int per_slab = source.da_size() / sh.dims[0];

    const da<double> copy(source);
    da<double> assigned;
    assigned = source;
    for (const da<double>* result : {&copy, static_cast<const da<double>*>(&assigned)}) {
      EXPECT_EQ(result->da_extra_slabs, 0);
      EXPECT_EQ(result->da_size(), source.da_size());
      EXPECT_EQ(result->da_local_slabs, source.da_local_slabs);
      EXPECT_EQ(table(*result), expected_table);
      EXPECT_EQ(window_bytes(*result), per_slab * source.da_local_slabs * 8);
      expect_local_values(*result, 2, 0, per_slab * source.da_local_slabs);
    }
  }
}

TEST_F(ArrayLifecycle, EqualShapeAssignmentIsALocalCopyWithoutMpiCalls) {
  window_tag tag;
  da<Vector3> target;
  target.da_create({9, 2}, MPI_COMM_WORLD, 1);
  fill(target, 1);
  da<Vector3> source;
  source.da_create({9, 2}, MPI_COMM_WORLD, 0);
  fill(source, 2);
  tag.mark(target.da_win);
  const MPI_Win win = target.da_win;
  const Vector3* data = target.da_data;
  const MPI_Datatype type = target.da_datatype;
  const int stored = window_bytes(target) / target.da_element_size;
  const int local = source.da_local_count();

  const mpi_counter::snapshot s;
  target = source;
  EXPECT_EQ(s.calls_made(), 0);

  EXPECT_TRUE(tag.marked(target.da_win)) << "the window is kept";
  EXPECT_EQ(tag.released(), 0);
  EXPECT_EQ(target.da_win, win);
  EXPECT_EQ(target.da_data, data);
  EXPECT_TRUE(target.da_datatype == type);
  EXPECT_EQ(target.da_extra_slabs, 1);  // its own extra slab count stays
  expect_local_values(target, 2, 0, local);
  expect_local_values(target, 1, local, stored);  // the extra slabs are not touched
}

TEST_F(ArrayLifecycle, AssignmentFromAnotherShapeOrCommRecreates) {
  dup_comm other;
  struct change {
    std::vector<int> from;
    std::vector<int> to;
    bool other_comm;
  };
  const std::vector<change> changes = {
      {{5, 2}, {5, 2}, true},  {{4, 3}, {9, 2}, false}, {{12}, {12, 1}, false},
      {{3, 4}, {3, 5}, false}, {{6}, {2}, false},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(testing::PrintToString(c.from) + " <- " + testing::PrintToString(c.to) +
                 (c.other_comm ? " on another communicator" : ""));
    window_tag tag;
    const MPI_Comm source_comm = c.other_comm ? other.comm : MPI_COMM_WORLD;
    da<double> target;
    target.da_create(c.from, MPI_COMM_WORLD, 0);
    fill(target, 1);
    da<double> source;
    source.da_create(c.to, source_comm, 0);
    fill(source, 2);
    tag.mark(target.da_win);

    const mpi_counter::snapshot s;
    target = source;
    EXPECT_EQ(tag.released(), 1) << "the old window is released";
    EXPECT_FALSE(tag.marked(target.da_win)) << "and a new one made";
    EXPECT_EQ(s.windows_added(), 0);
    EXPECT_TRUE(target.da_comm == source_comm);
    EXPECT_EQ(target.da_get_dimensions(), c.to);
    EXPECT_EQ(target.da_n_dims, static_cast<int>(c.to.size()));
    EXPECT_EQ(target.da_size(), source.da_size());
    EXPECT_EQ(target.da_local_slabs, source.da_local_slabs);
    EXPECT_EQ(table(target), table(source));
    EXPECT_EQ(window_bytes(target), window_bytes(source));
    expect_local_values(target, 2, 0, source.da_local_count());
  }
}

TEST_F(ArrayLifecycle, ReleaseThenCreate) {
  window_tag tag;
  da<Vector3> a;
  a.da_create({5}, MPI_COMM_WORLD, 0);
  tag.mark(a.da_win);
  const mpi_counter::snapshot s;

  a.da_free();  // Created -> Released
  EXPECT_EQ(tag.released(), 1);
  EXPECT_EQ(s.windows_added(), -1);
  EXPECT_EQ(s.datatypes_added(), -1);
  EXPECT_EQ(a.da_win, MPI_WIN_NULL);
  EXPECT_EQ(a.da_data, nullptr);
  EXPECT_EQ(a.da_size(), 5);  // the shape is kept
  EXPECT_EQ(a.da_get_dimensions(), (std::vector<int>{5}));
  EXPECT_TRUE(a.da_comm == MPI_COMM_WORLD);

  const mpi_counter::snapshot again;
  a.da_free();  // releasing twice is harmless
  EXPECT_EQ(again.calls_made(), 0);

  a.da_create({4, 2}, MPI_COMM_WORLD, 0);  // Released -> Created
  EXPECT_EQ(s.windows_added(), 0);
  EXPECT_EQ(s.datatypes_added(), 0);
  EXPECT_EQ(a.da_size(), 8);
  EXPECT_EQ(window_bytes(a), 2 * a.da_local_slabs * 24);
  fill(a, 5);
  expect_local_values(a, 5, 0, a.da_local_count());

  tag.mark(a.da_win);  // creating over a live window releases it first
  a.da_create({3, 3}, MPI_COMM_WORLD, 0);
  EXPECT_EQ(tag.released(), 2);
  EXPECT_EQ(s.windows_added(), 0);
  EXPECT_EQ(s.datatypes_added(), 0);
  EXPECT_EQ(a.da_size(), 9);
}

// Arrays whose first dimension is 0 have no elements per slab; they are copied, assigned
// and assigned over like any other array.
TEST_F(ArrayLifecycle, FirstDimensionZeroArraysCopyAndAssignFreely) {
  da<double> empty;
  const da<double> copy(empty);
  da<double> assigned;
  assigned = empty;  // placeholder from placeholder: re-created with no elements
  EXPECT_EQ(assigned.da_get_dimensions(), (std::vector<int>{0}));
  EXPECT_EQ(assigned.da_size(), 0);
  EXPECT_EQ(window_bytes(assigned), 0);
  for (int k = 0; k < assigned.da_n_ranks; ++k)
    EXPECT_EQ(assigned.da_distribution_index(k), (std::vector<int>{0, -1})) << "rank " << k;

  da<double> full;
  full.da_create({5, 2}, MPI_COMM_WORLD, 0);
  fill(full, 1);
  full = empty;  // created array made empty
  EXPECT_EQ(full.da_get_dimensions(), (std::vector<int>{0}));
  EXPECT_EQ(full.da_size(), 0);
  EXPECT_EQ(window_bytes(full), 0);
  full = copy;
  full = assigned;
  EXPECT_EQ(full.da_get_dimensions(), (std::vector<int>{0}));

  da<double> source;
  source.da_create({4, 2}, MPI_COMM_WORLD, 0);
  fill(source, 2);
  full = source;   // and back to elements
  empty = source;  // a placeholder assigned from a created array
  for (const da<double>* result : {&full, &empty}) {
    EXPECT_EQ(result->da_get_dimensions(), (std::vector<int>{4, 2}));
    EXPECT_EQ(table(*result), table(source));
    expect_local_values(*result, 2, 0, source.da_local_count());
  }
  const da<double> copy_of_emptied(assigned);
  EXPECT_EQ(copy_of_emptied.da_get_dimensions(), (std::vector<int>{0}));
  EXPECT_EQ(copy_of_emptied.da_size(), 0);
}

TEST_F(ArrayLifecycle, MoveConstructorTakesOverWithoutMpiCalls) {
  window_tag tag;
  da<Vector3> a;
  a.da_create({6, 3}, MPI_COMM_WORLD, 1);
  fill(a, 4);
  tag.mark(a.da_win);
  const MPI_Win win = a.da_win;
  const Vector3* data = a.da_data;
  const int* last_slab = a.da_last_slab;
  const MPI_Datatype type = a.da_datatype;
  const int stored = window_bytes(a) / a.da_element_size;
  {
    const mpi_counter::snapshot s;
    da<Vector3> b(std::move(a));
    EXPECT_EQ(s.calls_made(), 0);
    EXPECT_EQ(b.da_win, win);
    EXPECT_EQ(b.da_data, data);
    EXPECT_EQ(b.da_last_slab, last_slab);
    EXPECT_TRUE(b.da_datatype == type);
    EXPECT_EQ(b.da_get_dimensions(), (std::vector<int>{6, 3}));
    EXPECT_EQ(b.da_extra_slabs, 1);
    expect_local_values(b, 4, 0, stored);

    // The moved-from array owns nothing: releasing it makes no MPI call.
    EXPECT_EQ(a.da_win, MPI_WIN_NULL);
    EXPECT_EQ(a.da_data, nullptr);
    EXPECT_EQ(a.da_last_slab, nullptr);
    EXPECT_TRUE(a.da_datatype == MPI_DATATYPE_NULL);
    a.da_free();
    EXPECT_EQ(s.calls_made(), 0);
    EXPECT_EQ(tag.released(), 0);
  }
  EXPECT_EQ(tag.released(), 1) << "the new owner releases the window";
}

}  // namespace
