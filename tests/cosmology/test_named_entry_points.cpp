/*
 * Checks the forms of the distance and growth conversions that find their input by name in a list
 * and store the result there under a second name. Expected values come from the forms that take an
 * attribute directly, run on the same stored input, so the tests compare the two routes exactly
 * and hold no reference numbers. Captured stderr text pins which calls report something, and
 * counts of MPI windows and datatypes taken before and after show whether a result was kept or
 * released.
 */
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_queries.h"
#include "framework/attribute/list.h"
#include "tests/support/attribute_io.h"
#include "tests/support/named_list.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::add_named;
using fentra_test::read_all;
using fentra_test::stored;

// What the operations on attributes give for the attribute stored under `name`.
std::vector<double> direct_distances(cosmology& c, List& list, const std::string& name,
                                     int type, int h_units) {
  // The distance form hands back a pointer the caller must release, hence the unique_ptr; the
  // growth form below returns its attribute by value. The name must be in the list, since the
  // pointer found is dereferenced unchecked.
  std::unique_ptr<Attribute> d(c.redshift_to_distance(*stored(list, name), type, h_units));
  return read_all<double>(*d);
}
std::vector<double> direct_growth(cosmology& c, List& list, const std::string& name) {
  Attribute d = c.redshift_to_growth(*stored(list, name));
  return read_all<double>(d);
}

// Beginnings of two report lines; the tests append an attribute name to get the whole line
// expected.
const std::string& renamed = fentra_test::messages::renamed;
const std::string& taken = fentra_test::messages::name_taken;

TEST(NamedEntryPoints, NamedInputIsStoredUnderTheOutputName) {
  cosmology c = cosmology();
  c.omega_matter = 0.3;
  c.omega_lambda = 0.6;
  c.curvature_sign = -1;
  // Taken before the list exists, and the list lives in an inner block, so that the last check
  // sees the counts after its destructor has run.
  const mpi_counter::snapshot before;
  {
    List list;
    // Sorts before "z" and holds two values, not five: taking the first name although "z" is
    // present would change the result.
    add_named(list, "a_other", {7.0, 8.0});
    add_named(list, "z", {0.0, 0.5, 1.0, 2.0, 4.0});
    {
      fentra_test::stderr_capture messages;
      Attribute* d = c.redshift_to_distance(&list, "z", "distance", 3, 0);
      EXPECT_EQ(messages.text(), "") << "the distance result has no name to change";
      ASSERT_NE(stored(list, "distance"), nullptr);
      EXPECT_EQ(d, list.get_attribute_pointer("distance"));
      EXPECT_EQ(d->name, "distance");
      EXPECT_EQ(read_all<double>(*d), direct_distances(c, list, "z", 3, 0));
    }
    {
      fentra_test::stderr_capture messages;
      Attribute* g = c.redshift_to_growth(&list, "z", "growth");
      // Unlike the distance call, growth reports a change of name, and the line ends in the
      // input's name, not the output's.
      EXPECT_EQ(messages.lines(), std::vector<std::string>{renamed + "z"});
      ASSERT_NE(stored(list, "growth"), nullptr);
      EXPECT_EQ(g, list.get_attribute_pointer("growth"));
      EXPECT_EQ(g->name, "growth");
      EXPECT_EQ(read_all<double>(*g), direct_growth(c, list, "z"));
    }
    EXPECT_EQ(list.attributes.size(), 4u);
    EXPECT_EQ(read_all<double>(*stored(list, "z")),
              (std::vector<double>{0.0, 0.5, 1.0, 2.0, 4.0}));
    // The list's four attributes are the only arrays left.
    EXPECT_EQ(before.windows_added(), static_cast<long>(list.attributes.size()));
    EXPECT_EQ(before.datatypes_added(), 0);
  }
  fentra_test::expect_nothing_left(before, "after the list is released");
}

// An input name that is not in the list falls back to the smallest name, whatever the order of
// insertion.
TEST(NamedEntryPoints, MissingInputSelectsTheFirstNameInByteOrder) {
  struct row {
    std::vector<std::string> insertion_order;
    std::string first;
  };
  // A name sorts before every longer name that begins with it; upper case before lower.
  const std::vector<row> rows = {{{"zz", "z"}, "z"}, {{"z", "zz"}, "z"}, {{"red", "Red"}, "Red"}};
  cosmology c;
  // The outputs sort after every input name ('~' follows the letters), so the second call
  // still selects the same input.
  for (const row& r : rows) {
    List list;
    double offset = 0.0;
    for (const std::string& name : r.insertion_order) {
      // The offset gives each input its own values, so a wrong choice shows in the results: for
      // {"zz", "z"}, "zz" starts at 0.25 and "z" at 1.25.
      add_named(list, name, {offset + 0.25, offset + 1.0, offset + 2.0});
      offset += 1.0;
    }
    {
      fentra_test::stderr_capture messages;
      Attribute* d = c.redshift_to_distance(&list, "missing", "~distance", 0, 1);
      EXPECT_EQ(messages.text(), "") << "first name " << r.first;
      EXPECT_EQ(d, stored(list, "~distance"));
      EXPECT_EQ(read_all<double>(*d), direct_distances(c, list, r.first, 0, 1))
          << "first name " << r.first;
    }
    {
      fentra_test::stderr_capture messages;
      Attribute* g = c.redshift_to_growth(&list, "missing", "~growth");
      EXPECT_EQ(messages.lines(), std::vector<std::string>{renamed + r.first});
      EXPECT_EQ(g, stored(list, "~growth"));
      EXPECT_EQ(read_all<double>(*g), direct_growth(c, list, r.first)) << "first name " << r.first;
    }
    // The failed lookup must not leave an entry behind: two inputs and two outputs make four.
    EXPECT_EQ(list.attributes.count("missing"), 0u);
    EXPECT_EQ(list.attributes.size(), 4u);
  }
}

TEST(NamedEntryPoints, TakenOutputNameKeepsTheStoredAttribute) {
  cosmology c;
  const std::vector<double> z = {0.5, 1.0, 3.0};
  // Two values against three redshifts, so that a result written over "d" would differ even in
  // length.
  const std::vector<double> held = {42.0, 43.0};
  for (const std::string& output : {std::string("d"), std::string("z")}) {  // taken; the input
    for (const bool growth_form : {false, true}) {
      List list;
      add_named(list, "d", held);
      add_named(list, "z", z);
      Attribute* const earlier = stored(list, output);
      const std::vector<double> earlier_values = read_all<double>(*earlier);
      // Counted from after both inputs are stored, so the computed result that finds its name
      // taken must be released by the call itself.
      const mpi_counter::snapshot before;
      fentra_test::stderr_capture messages;
      Attribute* result = growth_form ? c.redshift_to_growth(&list, "z", output)
                                      : c.redshift_to_distance(&list, "z", output, 0, 1);
      // The order matters: the taken name is reported first, then, for growth, the renaming.
      // Growth with output "z" gives both lines, each ending in "z".
      std::vector<std::string> expected = {taken + output};
      if (growth_form) expected.push_back(renamed + "z");
      EXPECT_EQ(messages.lines(), expected) << output << (growth_form ? " growth" : " distance");
      // The caller receives the attribute already stored, not the computed values; with output "z"
      // that is the input itself.
      EXPECT_EQ(result, earlier);
      EXPECT_EQ(list.attributes.size(), 2u);
      EXPECT_EQ(read_all<double>(*earlier), earlier_values);
      EXPECT_EQ(earlier->name, output);
      fentra_test::expect_nothing_left(before, "when the result is not stored");
    }
  }
}

TEST(NamedEntryPoints, NoInputAttributeGivesNullAndAReport) {
  cosmology c;
  List empty;
  // The cast gives both elements the type List*, without which the braced list has no single type
  // to deduce.
  for (List* list : {&empty, static_cast<List*>(nullptr)}) {
    const mpi_counter::snapshot before;
    {
      fentra_test::stderr_capture messages;
      EXPECT_EQ(c.redshift_to_distance(list, "z", "d", 0, 1), nullptr);
      EXPECT_EQ(messages.lines(),
                std::vector<std::string>{
                    "ERROR in redshift_to_distance:the list holds no attribute, nothing computed"});
    }
    {
      fentra_test::stderr_capture messages;
      EXPECT_EQ(c.redshift_to_growth(list, "z", "g"), nullptr);
      EXPECT_EQ(messages.lines(),
                std::vector<std::string>{
                    "ERROR in redshift_to_growth:the list holds no attribute, nothing computed"});
    }
    EXPECT_TRUE(empty.attributes.empty());
    EXPECT_EQ(before.windows_added(), 0);
  }
}

}  // namespace
