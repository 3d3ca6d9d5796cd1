// Attribute: value constructor, copies, assignment, set_attribute, typed get/put with their
// type checks, find_type, and the MPI windows that attributes hold.
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/attribute/attribute.h"
#include "tests/support/attribute_io.h"
#include "tests/support/element_values.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::stderr_capture;

using fentra_test::is_composite;
using fentra_test::product;
using fentra_test::read_all;
using fentra_test::shaped_array;
using fentra_test::value_at;
namespace messages = fentra_test::messages;

template <class T>
void expect_values(const Attribute& a, int n, const std::string& what) {
  // Expects the pattern in which global element g holds value_at<T>(g), the one these tests rely
  // on shaped_array to store. The whole array is compared on each calling rank, not just its own
  // part.
  const std::vector<T> got = read_all<T>(a, n);
  for (int g = 0; g < n; ++g) EXPECT_EQ(got[g], value_at<T>(g)) << what << " element " << g;
}

// ---- Value constructor ----

// Element counts from 1 up, fewer than the ranks and an uneven split.
template <class T>
void check_value_constructor(T value, Attribute_Data_Type tag, int index) {
  // The snapshot is taken before the attribute exists and compared after the inner scope has
  // destroyed it, so each count n is checked for leftovers by itself. The arguments tag and index
  // are two separate numberings: the first is the attribute's type, the second the position in the
  // variant.
  for (int n : {1, 2, 3, 4, 5, 11}) {
    SCOPED_TRACE("n=" + std::to_string(n) + " tag=" + std::to_string(tag));
    const mpi_counter::snapshot before;
    {
      stderr_capture err;
      Attribute a(n, value);
      EXPECT_EQ(a.type, tag);
      EXPECT_TRUE(a.name.empty());
      ASSERT_NE(a.data, nullptr);  // same on every rank: the constructor is deterministic
      EXPECT_EQ(a.data->which(), index);
      // The pointer form of boost::get yields null for another element type where the reference
      // form would throw, so a wrong alternative ends in a normal test failure.
      const da<T>* array = boost::get<da<T>>(a.data);
      ASSERT_NE(array, nullptr);
      EXPECT_EQ(array->da_get_dimensions(), std::vector<int>{n});
      EXPECT_EQ(array->da_size(), n);
      EXPECT_EQ(array->da_comm, FENTRA_COMM);

      ASSERT_NE(a.context, nullptr);
      // The context made along with a value describes a one-dimensional grid from 0 to 1 with one
      // grid point per element, so its point count must follow n.
      EXPECT_EQ(a.context->lower_bounds, std::vector<double>{0.0});
      EXPECT_EQ(a.context->upper_bounds, std::vector<double>{1.0});
      EXPECT_EQ(a.context->get_n_grid_points(), std::vector<int>{n});
      EXPECT_EQ(a.context->n_dims, 1);
      EXPECT_EQ(a.context->n_points_total, n);

      EXPECT_EQ(before.windows_added(), 1) << "one window for the held array";
      // Composite element types need an MPI datatype of their own, which lives as long as the
      // array; the plain types use one that MPI already has.
      EXPECT_EQ(before.datatypes_added(), is_composite<T> ? 1 : 0);

      const std::vector<T> got = read_all<T>(a, n);
      for (int g = 0; g < n; ++g) EXPECT_EQ(got[g], value) << "element " << g;
      EXPECT_EQ(err.text(), "");
    }
    fentra_test::expect_nothing_left(before, "after the attribute is destroyed");
  }
}

TEST(AttributeValueConstructor, DoubleOnEveryRankIncludingFewerElementsThanRanks) {
  check_value_constructor<double>(2.5, TYPE_DOUBLE, 0);
}

TEST(AttributeValueConstructor, EveryElementType) {
  // Variant position and type tag must not be mixed up: Vector3 is at position 3 but has tag 7,
  // and double is at position 0 with tag 3. Only for char are both the same, 4.
  check_value_constructor<float>(-1.75f, TYPE_FLOAT, 1);
  check_value_constructor<int>(-42, TYPE_INT, 2);
  check_value_constructor<Vector3>(Vector3{1.0, -2.0, 3.5}, TYPE_VECTOR3, 3);
  check_value_constructor<char>('q', TYPE_CHAR, 4);
  check_value_constructor<Vector2>(Vector2{0.25, -8.0}, TYPE_VECTOR2, 5);
  check_value_constructor<fftw_complex>(fftw_complex{3.0, -0.5}, TYPE_FFTW_COMPLEX, 6);
}

TEST(AttributeValueConstructor, EachAttributeGetsItsOwnContext) {
  Attribute a(3, 1.0);
  Attribute b(3, 1.0);
  // Both attributes are alive at this point, so different pointers really mean two contexts.
  // Copies behave differently and share the context of their source.
  EXPECT_NE(a.context, b.context);
}

TEST(AttributeDefaultConstructor, HoldsNoValueAndMakesNoMpiCall) {
  const mpi_counter::snapshot before;
  Attribute a;
  EXPECT_EQ(a.data, nullptr);
  EXPECT_TRUE(a.name.empty());
  // The context is there even without a value, so code can use it without looking at data first.
  // As no MPI call is made, a single rank may create such an attribute without the others.
  EXPECT_NE(a.context, nullptr);
  EXPECT_EQ(a.type, TYPE_NONE);
  EXPECT_EQ(before.calls_made(), 0);
}

// ---- Copies ----

TEST(AttributeCopy, HoldsAnIndependentArrayWithSameNameTypeAndContext) {
  // An odd count that leaves a remainder of 1 on two or more ranks, so the copy has to deal with
  // parts of different length.
  const int n = 2 * fentra_test::size() + 1;
  const mpi_counter::snapshot before;
  {
    Attribute source(n, 1.5);
    source.name = "redshift";
    Attribute copy(source);
    // One window for the source and one for the copy; a copy that shared the array would leave
    // this at 1.
    EXPECT_EQ(before.windows_added(), 2);
    ASSERT_NE(copy.data, nullptr);
    EXPECT_NE(copy.data, source.data);
    EXPECT_EQ(copy.name, "redshift");
    EXPECT_EQ(copy.type, TYPE_DOUBLE);
    // Only the array is duplicated. The context pointer is shared, so a change made to the context
    // through one attribute is seen through the other.
    EXPECT_EQ(copy.context, source.context);
    EXPECT_EQ(boost::get<da<double>>(*copy.data).da_get_dimensions(), std::vector<int>{n});

    const std::vector<double> copied = read_all<double>(copy, n);
    for (int g = 0; g < n; ++g) EXPECT_EQ(copied[g], 1.5) << "element " << g;

    // Rank 0 overwrites the whole copy; everybody then reads both.
    if (fentra_test::rank() == 0) {
      std::vector<double> nines(n, 9.0);
      EXPECT_EQ(copy.put<double>(0, n - 1, nines.data()), 0);
    }
    const std::vector<double> from_copy = read_all<double>(copy, n);
    const std::vector<double> from_source = read_all<double>(source, n);
    for (int g = 0; g < n; ++g) {
      // The put went to the copy alone. If both attributes used the same storage, the source would
      // read 9.0 here as well.
      EXPECT_EQ(from_copy[g], 9.0) << "element " << g;
      EXPECT_EQ(from_source[g], 1.5) << "element " << g;
    }
  }
  fentra_test::expect_nothing_left(before);
}

TEST(AttributeCopy, CopiesMultiDimensionalCompositeElements) {
  const std::vector<int> dims = {fentra_test::size() + 2, 3};
  const int n = product(dims);
  const mpi_counter::snapshot before;
  {
    Attribute source;
    source.set_attribute(shaped_array<Vector3>(dims));
    Attribute copy(source);
    EXPECT_EQ(copy.type, TYPE_VECTOR3);
    EXPECT_EQ(boost::get<da<Vector3>>(*copy.data).da_get_dimensions(), dims);
    expect_values<Vector3>(copy, n, "copy");
    EXPECT_EQ(before.datatypes_added(), 2) << "each array has its own element datatype";
  }
  fentra_test::expect_nothing_left(before);
}

TEST(AttributeCopy, OfAnAttributeWithoutValueHasNoValueAndMakesNoMpiCall) {
  Attribute empty;
  empty.name = "nothing";
  // Taken after empty has been built, so that just the copy is measured.
  const mpi_counter::snapshot before;
  Attribute copy(empty);
  EXPECT_EQ(before.calls_made(), 0);
  EXPECT_EQ(copy.data, nullptr);
  EXPECT_EQ(copy.type, TYPE_NONE);
  EXPECT_EQ(copy.name, "nothing");
  EXPECT_EQ(copy.context, empty.context);
}

// ---- Assignment and moves ----

TEST(AttributeAssignment, IsADeepCopy) {
  const int n = fentra_test::size() + 3;
  const mpi_counter::snapshot before;
  {
    Attribute source(n, 4.0);
    source.name = "a";
    // The target starts out with a char array of length 2, so the assignment has to change the
    // variant's alternative and the length, and not merely overwrite elements.
    Attribute target(2, 'x');  // another type and length
    target.name = "b";
    Context* source_context = source.context;
    // Remembered to show that the source keeps the very same array, which would not be so if the
    // assignment swapped or moved.
    Attribute_Array* source_data = source.data;

    target = source;
    EXPECT_EQ(source.data, source_data);
    ASSERT_NE(target.data, nullptr);
    EXPECT_NE(target.data, source.data);
    EXPECT_EQ(target.type, TYPE_DOUBLE);
    EXPECT_EQ(target.data->which(), 0);
    EXPECT_EQ(target.name, "a");
    EXPECT_EQ(target.context, source_context);
    // Source and target hold one window each. A third would mean that the target's former char
    // array had not been released.
    EXPECT_EQ(before.windows_added(), 2);

    // Assignment copies each rank's part locally: every rank must have copied before
    // another rank may write into its part.
    MPI_Barrier(MPI_COMM_WORLD);
    if (fentra_test::rank() == fentra_test::size() - 1) {
      std::vector<double> values(n, -1.0);
      target.put<double>(0, n - 1, values.data());
    }
    const std::vector<double> t = read_all<double>(target, n);
    const std::vector<double> s = read_all<double>(source, n);
    for (int g = 0; g < n; ++g) {
      EXPECT_EQ(t[g], -1.0) << "element " << g;
      EXPECT_EQ(s[g], 4.0) << "element " << g;
    }

    // Assigning an attribute without a value releases the held array.
    Attribute empty;
    empty.name = "e";
    target = empty;
    EXPECT_EQ(target.data, nullptr);
    EXPECT_EQ(target.type, TYPE_NONE);
    EXPECT_EQ(target.name, "e");
    EXPECT_EQ(target.context, empty.context);
    EXPECT_EQ(before.windows_added(), 1);

    // Self-assignment changes nothing and reports nothing.
    stderr_capture err;
    // Goes through the ordinary copy assignment with both sides naming one object. Releasing the
    // held array before copying would destroy the data to be copied, so the pointer has to stay
    // the same.
    Attribute& alias = source;
    source = alias;
    EXPECT_EQ(source.data, source_data);
    EXPECT_EQ(source.name, "a");
    EXPECT_EQ(err.text(), "");
    const std::vector<double> kept = read_all<double>(source, n);
    for (int g = 0; g < n; ++g) EXPECT_EQ(kept[g], 4.0);
  }
  fentra_test::expect_nothing_left(before);
}

TEST(AttributeMove, TransfersTheArrayWithoutMpiCalls) {
  const int n = 5;
  const mpi_counter::snapshot before;
  {
    Attribute source(n, 2.0);
    source.name = "moved";
    Attribute_Array* held = source.data;
    Context* context = source.context;

    // A second snapshot, because the outer one already contains the calls that created the source.
    const mpi_counter::snapshot move_start;
    Attribute moved(std::move(source));
    EXPECT_EQ(move_start.calls_made(), 0);
    EXPECT_EQ(moved.data, held);
    EXPECT_EQ(moved.type, TYPE_DOUBLE);
    EXPECT_EQ(moved.name, "moved");
    EXPECT_EQ(moved.context, context);
    // The moved-from attribute is left in the state of one without a value. Its destructor
    // therefore has no array to release, and the window now belongs to moved alone.
    EXPECT_EQ(source.data, nullptr);
    EXPECT_EQ(source.type, TYPE_NONE);

    Attribute target(3, 7);
    const mpi_counter::snapshot assign_start;
    // Freeing a window is itself an MPI call, so zero calls mean that the old int array of target
    // is not released here. It passes to moved and goes when moved is destroyed, which is why two
    // windows remain.
    target = std::move(moved);
    EXPECT_EQ(assign_start.calls_made(), 0);
    EXPECT_EQ(target.data, held);
    EXPECT_EQ(target.type, TYPE_DOUBLE);
    EXPECT_EQ(target.name, "moved");
    EXPECT_EQ(target.context, context);
    EXPECT_NE(moved.data, held);
    EXPECT_EQ(before.windows_added(), 2);  // target's array and whatever moved now holds
    const std::vector<double> got = read_all<double>(target, n);
    for (int g = 0; g < n; ++g) EXPECT_EQ(got[g], 2.0);
  }
  fentra_test::expect_nothing_left(before);
}

// ---- set_attribute ----

// Gives `a` a new array of element type T and the given dimensions, then checks tag,
// alternative, elements, that name and context are untouched and that the attribute
// holds a copy independent of the value it was given.
template <class T>
void set_and_check(Attribute& a, const std::vector<int>& dims, Attribute_Data_Type tag, int index) {
  SCOPED_TRACE("to tag " + std::to_string(tag));
  // Name and context are noted beforehand because set_attribute may replace only the value and its
  // type.
  const std::string name = a.name;
  Context* context = a.context;
  stderr_capture err;
  {
    // The inner scope also destroys value before the checks, so the attribute must have its own
    // array and its own window by then. A shallow copy would read cleared elements or a released
    // array.
    Attribute_Array value = shaped_array<T>(dims);
    a.set_attribute(value);
    EXPECT_NE(a.data, &value);
    // Change the value given; the attribute must not follow.
    da<T>& given = boost::get<da<T>>(value);
    // Writes this rank's local elements directly, without any MPI transfer; each rank clears its
    // own part, so together they clear the whole given array.
    for (int i = 0; i < given.da_local_count(); ++i) given.da_data[i] = T{};
  }
  EXPECT_EQ(a.type, tag);
  ASSERT_NE(a.data, nullptr);
  EXPECT_EQ(a.data->which(), index);
  // The stored tag and the tag derived from the held variant are separate pieces of information
  // and have to agree after every change of type.
  EXPECT_EQ(held_type(*a.data), tag);
  EXPECT_EQ(boost::get<da<T>>(*a.data).da_get_dimensions(), dims);
  EXPECT_EQ(a.name, name);
  EXPECT_EQ(a.context, context);
  expect_values<T>(a, product(dims), "after set_attribute");
  EXPECT_EQ(err.text(), "");
}

TEST(AttributeSetAttribute, FollowsEveryChangeOfElementType) {
  const int d0 = fentra_test::size() + 1;
  const mpi_counter::snapshot before;
  {
    Attribute a(4, 1.0);
    a.name = "field";
    ASSERT_EQ(a.type, TYPE_DOUBLE);
    set_and_check<Vector3>(a, {d0}, TYPE_VECTOR3, 3);  // 3 -> 7
    // Three arrays took part: the old double one, the value handed in and the attribute's copy.
    // Only the copy may still have a window.
    EXPECT_EQ(before.windows_added(), 1);
    EXPECT_EQ(before.datatypes_added(), 1);
    set_and_check<char>(a, {d0, 2}, TYPE_CHAR, 4);
    EXPECT_EQ(before.datatypes_added(), 0) << "the Vector3 datatype went with its array";
    set_and_check<fftw_complex>(a, {2}, TYPE_FFTW_COMPLEX, 6);
    set_and_check<Vector2>(a, {d0}, TYPE_VECTOR2, 5);
    set_and_check<int>(a, {3, d0}, TYPE_INT, 2);
    set_and_check<float>(a, {d0}, TYPE_FLOAT, 1);
    set_and_check<double>(a, {2 * d0, 2}, TYPE_DOUBLE, 0);
    // With the type unchanged the array must still be replaced: keeping the old one would leave
    // the dimensions (2 * d0, 2) where (d0) is expected.
    set_and_check<double>(a, {d0}, TYPE_DOUBLE, 0);  // same type, other shape
    set_and_check<double>(a, {d0}, TYPE_DOUBLE, 0);  // same type and shape
    EXPECT_EQ(before.windows_added(), 1);
    EXPECT_EQ(before.datatypes_added(), 0);
  }
  fentra_test::expect_nothing_left(before);
}

TEST(AttributeSetAttribute, GivesAnAttributeWithoutValueItsFirstValue) {
  const mpi_counter::snapshot before;
  {
    // Starts without an array, so set_attribute has nothing to release and the window count rises
    // from 0 to 1.
    Attribute a;
    a.name = "first";
    set_and_check<Vector2>(a, {fentra_test::size() * 2}, TYPE_VECTOR2, 5);
    EXPECT_EQ(before.windows_added(), 1);
  }
  fentra_test::expect_nothing_left(before);
}

// ---- get and put ----

TEST(AttributeGetPut, EachRankWritesItsOwnRangeAndEveryoneReadsAll) {
  const int n = 2 * fentra_test::size() + 3;
  Attribute a(n, 0.0);
  const int me = fentra_test::rank();
  const da<double>& array = boost::get<da<double>>(*a.data);
  const std::vector<int> mine = array.da_distribution_index(me);
  MPI_Barrier(MPI_COMM_WORLD);
  stderr_capture err;
  // A rank without elements gets a last index below its first. The check keeps it from asking for
  // an inverted range, which would print a message and break the empty-output expectation below.
  // All ranks may write at the same time since their ranges do not overlap.
  if (mine[1] >= mine[0]) {
    std::vector<double> values;
    for (int g = mine[0]; g <= mine[1]; ++g) values.push_back(value_at<double>(g));
    EXPECT_EQ(a.put<double>(mine[0], mine[1], values.data()), 0);
  }
  expect_values<double>(a, n, "after put");
  // A part in the middle, read by every rank.
  std::vector<double> part(3, -1.0);
  // At least 5 elements exist for any rank count, so 1 to 3 is valid. Depending on the split, the
  // part may lie on one rank or cross over several.
  EXPECT_EQ(a.get<double>(1, 3, part.data()), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(part[i], value_at<double>(1 + i));
  EXPECT_EQ(err.text(), "");
  MPI_Barrier(MPI_COMM_WORLD);
}

// A get or put of element type Asked on an attribute that holds another type (or nothing):
// the warning, the buffer or the array untouched, and the fixed result.
template <class Asked>
void expect_mismatch(Attribute& a, int n, const std::string& what) {
  SCOPED_TRACE(what);
  // The same buffer serves both halves: the get must leave it alone, and the put offers it to an
  // array that must not take it. The callers read the array back afterwards to prove the second
  // point.
  const Asked sentinel = value_at<Asked>(17);
  std::vector<Asked> buffer(n, sentinel);
  {
    stderr_capture err;
    // 1 is also what a successful get returns, and 0 what a successful put returns, so a caller
    // can notice the mismatch only by the warning.
    EXPECT_EQ(a.get<Asked>(0, n - 1, buffer.data()), 1);
    EXPECT_EQ(err.lines(), std::vector<std::string>{messages::not_returned});
  }
  for (int g = 0; g < n; ++g) EXPECT_EQ(buffer[g], sentinel) << "buffer changed at " << g;
  {
    stderr_capture err;
    EXPECT_EQ(a.put<Asked>(0, n - 1, buffer.data()), 0);
    EXPECT_EQ(err.lines(), std::vector<std::string>{messages::not_set});
  }
}

TEST(AttributeGetPut, TypeMismatchWarnsAndTransfersNothing) {
  const int n = fentra_test::size() + 2;
  const std::vector<int> dims = {n};
  {
    // A float would convert to double without loss, and a char to int, yet each of these pairs
    // counts as a mismatch: the element type must be the same, and no conversion takes place.
    Attribute a(n, 1.25f);
    expect_mismatch<double>(a, n, "float attribute, double access");
    const std::vector<float> kept = read_all<float>(a, n);
    for (int g = 0; g < n; ++g) EXPECT_EQ(kept[g], 1.25f) << "array changed at " << g;
  }
  {
    Attribute a;
    a.set_attribute(shaped_array<double>(dims));
    expect_mismatch<float>(a, n, "double attribute, float access");
    expect_mismatch<int>(a, n, "double attribute, int access");
    expect_mismatch<fftw_complex>(a, n, "double attribute, fftw_complex access");
    expect_values<double>(a, n, "double attribute after mismatches");
  }
  {
    Attribute a;
    a.set_attribute(shaped_array<Vector3>(dims));
    expect_mismatch<Vector2>(a, n, "Vector3 attribute, Vector2 access");
    expect_mismatch<double>(a, n, "Vector3 attribute, double access");
    expect_values<Vector3>(a, n, "Vector3 attribute after mismatches");
  }
  {
    Attribute a;
    a.set_attribute(shaped_array<char>(dims));
    expect_mismatch<int>(a, n, "char attribute, int access");
    expect_values<char>(a, n, "char attribute after mismatches");
  }
  {
    Attribute none;
    // The type check has to come before any access to the array, since there is none here; a count
    // of 0 shows that neither call got as far as MPI.
    const mpi_counter::snapshot before;
    expect_mismatch<double>(none, n, "attribute without value");
    EXPECT_EQ(before.calls_made(), 0);
  }
}

TEST(AttributeGetPut, RejectedRangeIsNotVisibleInTheResult) {
  Attribute a(4, 2.0);
  std::vector<double> buffer(4, -3.0);
  {
    stderr_capture err;
    // The type matches, so the request reaches the array, which rejects 3 to 1 as inverted. da_get
    // itself answers -1 to such a range, but the attribute's get still returns 1, and the printed
    // line is the only sign.
    EXPECT_EQ(a.get<double>(3, 1, buffer.data()), 1);
    EXPECT_EQ(err.lines().size(), 1u) << err.text();
  }
  {
    stderr_capture err;
    EXPECT_EQ(a.put<double>(3, 1, buffer.data()), 0);
    EXPECT_EQ(err.lines().size(), 1u) << err.text();
  }
  for (double b : buffer) EXPECT_EQ(b, -3.0);
  // The buffer offered to put holds -3.0, so finding 2.0 everywhere shows that nothing was
  // written.
  const std::vector<double> kept = read_all<double>(a, 4);
  for (double k : kept) EXPECT_EQ(k, 2.0);
}

// ---- find_type ----

TEST(FindType, TagsOfTheSevenElementTypes) {
  // Comparing plain numbers and not the enumerator names pins the tags themselves, so reordering
  // the enumeration makes this test fail.
  EXPECT_EQ(static_cast<int>(find_type(1)), 1);
  EXPECT_EQ(static_cast<int>(find_type(1.0f)), 2);
  EXPECT_EQ(static_cast<int>(find_type(1.0)), 3);
  EXPECT_EQ(static_cast<int>(find_type('c')), 4);
  EXPECT_EQ(static_cast<int>(find_type(fftw_complex{1.0, 2.0})), 5);
  EXPECT_EQ(static_cast<int>(find_type(Vector2{1.0, 2.0})), 6);
  EXPECT_EQ(static_cast<int>(find_type(Vector3{1.0, 2.0, 3.0})), 7);
  EXPECT_EQ(find_type(0.0), TYPE_DOUBLE) << "only the type counts, not the value";
  // long and short would convert to int, but find_type goes by the exact type and gives 0 for
  // types outside the seven.
  EXPECT_EQ(static_cast<int>(find_type(static_cast<long>(1))), 0);
  EXPECT_EQ(static_cast<int>(find_type(static_cast<short>(1))), 0);
}

// ---- Windows held by attributes ----

TEST(AttributeWindows, OnlyLivingAttributesHoldWindows) {
  const mpi_counter::snapshot before;
  {
    Attribute a(6, 1.0);
    Attribute* b = new Attribute(a);
    Attribute c;
    // Only a and its copy b count; c has no value yet and so no window.
    EXPECT_EQ(before.windows_added(), 2);
    c.set_attribute(*a.data);
    EXPECT_EQ(before.windows_added(), 3);
    // The old double array of c and the temporary passed in are both released by the end of this
    // statement, so the window count stays at 3 while one datatype is added for the complex
    // elements.
    c.set_attribute(shaped_array<fftw_complex>({3}));
    EXPECT_EQ(before.windows_added(), 3);
    EXPECT_EQ(before.datatypes_added(), 1);
    // Freeing a window is collective, so the delete has to happen on every rank and at the same
    // place in the order of calls.
    delete b;
    EXPECT_EQ(before.windows_added(), 2);
    Attribute d(c);
    EXPECT_EQ(before.windows_added(), 3);
    EXPECT_EQ(before.datatypes_added(), 2);
    // The complex array of d gives way to a double one: one window goes and one comes, which keeps
    // 3, while the datatype count falls from 2 to the single one that c still holds.
    d = a;
    EXPECT_EQ(before.windows_added(), 3);
    EXPECT_EQ(before.datatypes_added(), 1);
  }
  fentra_test::expect_nothing_left(before);
}

}  // namespace
