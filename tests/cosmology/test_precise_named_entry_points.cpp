/*
 * Checks the precise distance and growth calls that take their input from a List by name and store
 * the result there, by comparing them with the overloads that work on an Attribute directly. The
 * tests run them on filled, empty and null lists and look at the returned pointer, the list's
 * contents, the stderr lines and the number of MPI windows. Window snapshots bracket the calls, so
 * a result that is neither stored nor released shows up.
 */
#include <gtest/gtest.h>
#include <mpi.h>

#include <memory>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "framework/attribute/list.h"
#include "tests/support/attribute_io.h"
#include "tests/support/messages.h"
#include "tests/support/named_list.h"
#include "tests/support/test_support.h"

// The List forms of the precise operations: the input lookup, the stored result, the
// taken output name and the empty list, as in the List forms of the table operations.
namespace {

using fentra_test::add_named;
using fentra_test::read_all;
using fentra_test::stored;

// The distance overload hands back a raw pointer that the caller owns, so the unique_ptr frees it
// once the values are read; the growth overload returns by value.
std::vector<double> direct_distances(cosmology& c, Attribute& z, int type, int h_units) {
  return read_all<double>(*std::unique_ptr<Attribute>(c.redshift_to_distance_precise(z, type, h_units)));
}
std::vector<double> direct_growth(cosmology& c, Attribute& z, int normalisation) {
  return read_all<double>(c.redshift_to_growth_precise(z, normalisation));
}

// Start of the message line; the refused name follows it.
const std::string& taken = fentra_test::messages::name_taken;

TEST(PreciseNamedEntryPoints, InputByNameOrTheFirstNameAndTheResultStored) {
  cosmology c;
  c.omega_matter = 0.3;
  c.omega_lambda = 0.6;
  c.curvature_sign = -1;
  const mpi_counter::snapshot before;
  {
    List list;
    add_named(list, "a_first", {7.0, 8.0});
    add_named(list, "z", {0.0, 0.5, 1.0, 2.0, 4.0});
    struct row {
      std::string input;   // the name asked for
      std::string source;  // the attribute it selects
    };
    // In the second round the list also holds "~d z" and "~g z". The tilde sorts after the letters
    // in ASCII, so a_first still leads in name order, and its two values against z's five make a
    // wrong choice visible.
    for (const row& r : {row{"z", "z"}, row{"missing", "a_first"}}) {
      fentra_test::stderr_capture messages;
      Attribute* d = c.redshift_to_distance_precise(&list, r.input, "~d " + r.input, 3, 0);
      Attribute* g = c.redshift_to_growth_precise(&list, r.input, "~g " + r.input, 1);
      EXPECT_EQ(messages.text(), "") << "new results have no name to change";
      // Stops the test if nothing was stored, because d is dereferenced below.
      ASSERT_NE(stored(list, "~d " + r.input), nullptr);
      EXPECT_EQ(d, list.get_attribute_pointer("~d " + r.input));
      EXPECT_EQ(g, list.get_attribute_pointer("~g " + r.input));
      EXPECT_EQ(d->name, "~d " + r.input);
      EXPECT_EQ(read_all<double>(*d), direct_distances(c, *stored(list, r.source), 3, 0));
      EXPECT_EQ(read_all<double>(*g), direct_growth(c, *stored(list, r.source), 1));
      EXPECT_EQ(list.attributes.count("missing"), 0u);
    }
    // Two inputs plus two results in each of two rounds. The results computed for comparison are
    // gone by now, so one window per stored attribute remains.
    EXPECT_EQ(list.attributes.size(), 6u);
    EXPECT_EQ(before.windows_added(), 6);
  }
  fentra_test::expect_nothing_left(before, "after the list is released");
}

TEST(PreciseNamedEntryPoints, TakenOutputNameKeepsTheStoredAttribute) {
  cosmology c;
  // The name d belongs to an unrelated attribute, z to the input itself.
  for (const std::string& output : {std::string("d"), std::string("z")}) {
    for (const bool growth_form : {false, true}) {
      List list;
      add_named(list, "d", {42.0, 43.0});
      add_named(list, "z", {0.5, 1.0, 3.0});
      Attribute* const earlier = stored(list, output);
      const std::vector<double> earlier_values = read_all<double>(*earlier);
      // Taken after the list is filled, so it sees only what the call leaves open; the caller gets
      // the earlier attribute back and could not free the unstored result.
      const mpi_counter::snapshot before;
      fentra_test::stderr_capture messages;
      Attribute* result = growth_form ? c.redshift_to_growth_precise(&list, "z", output, 0)
                                      : c.redshift_to_distance_precise(&list, "z", output, 0, 1);
      EXPECT_EQ(messages.lines(), std::vector<std::string>{taken + output});
      EXPECT_EQ(result, earlier);
      EXPECT_EQ(read_all<double>(*earlier), earlier_values);
      EXPECT_EQ(list.attributes.size(), 2u);
      fentra_test::expect_nothing_left(before, "when the result is not stored");
    }
  }
}

TEST(PreciseNamedEntryPoints, NoInputAttributeGivesNullAndAReport) {
  cosmology c;
  List empty;
  // The cast gives both elements the type List*; a bare nullptr would leave the braced list
  // without one type to deduce.
  for (List* list : {&empty, static_cast<List*>(nullptr)}) {
    const mpi_counter::snapshot before;
    {
      fentra_test::stderr_capture messages;
      EXPECT_EQ(c.redshift_to_distance_precise(list, "z", "d", 0, 1), nullptr);
      EXPECT_EQ(c.redshift_to_growth_precise(list, "z", "g", 0), nullptr);
      EXPECT_EQ(messages.lines(),
                (std::vector<std::string>{
                    "ERROR in redshift_to_distance_precise:the list holds no attribute, nothing computed",
                    "ERROR in redshift_to_growth_precise:the list holds no attribute, nothing computed"}));
    }
    EXPECT_TRUE(empty.attributes.empty());
    EXPECT_EQ(before.windows_added(), 0);
  }
}

}  // namespace
