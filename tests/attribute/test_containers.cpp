// Data and List: storing attributes by name, the warning for renamed attributes, duplicate
// names, lookups of missing names, and which Context a list and its attributes share.
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <vector>

#include "framework/attribute/data.h"
#include "framework/attribute/list.h"
#include "host/unstored_attributes.h"
#include "tests/support/attribute_io.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::stderr_capture;

// Rank 0 writes element g = base + g into an attribute that every rank holds part of.
void write_ramp(Attribute& a, int n, double base) {
  MPI_Barrier(MPI_COMM_WORLD);
  if (fentra_test::rank() == 0) {
    std::vector<double> values(n);
    for (int g = 0; g < n; ++g) values[g] = base + g;
    a.put<double>(0, n - 1, values.data());
  }
  MPI_Barrier(MPI_COMM_WORLD);
}

void expect_ramp(const Attribute& a, int n, double base) {
  const std::vector<double> got = fentra_test::read_all<double>(a, n);
  for (int g = 0; g < n; ++g) EXPECT_EQ(got[g], base + g) << "element " << g;
}

const std::string& renamed = fentra_test::messages::renamed;

TEST(ListAddAttribute, UnnamedAttributeIsStoredSilentlyAsAnIndependentCopy) {
  const int n = fentra_test::size() + 2;
  const mpi_counter::snapshot before;
  {
    List list;
    Attribute a(n, 0.0);
    write_ramp(a, n, 10.0);
    stderr_capture err;
    EXPECT_EQ(list.add_attribute("z", a), 0);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(a.name, "z");
    ASSERT_EQ(list.attributes.size(), 1u);
    ASSERT_EQ(list.attributes.count("z"), 1u);
    Attribute* stored = list.get_attribute_pointer("z");
    EXPECT_EQ(stored, &list.attributes.at("z"));
    EXPECT_EQ(stored->name, "z");
    EXPECT_EQ(stored->type, TYPE_DOUBLE);
    EXPECT_EQ(stored->context, a.context);
    ASSERT_NE(stored->data, nullptr);
    EXPECT_NE(stored->data, a.data);
    EXPECT_EQ(before.windows_added(), 2);
    expect_ramp(*stored, n, 10.0);

    // The stored copy does not follow later writes to the caller's attribute.
    write_ramp(a, n, 100.0);
    expect_ramp(*stored, n, 10.0);
    expect_ramp(a, n, 100.0);
  }
  fentra_test::expect_nothing_left(before);
}

TEST(ListAddAttribute, NamedAttributeIsRenamedWithAWarning) {
  struct rename_case {
    std::string old_name;
    std::string new_name;
  };
  const std::vector<rename_case> cases = {
      {"redshift", "distance"}, {"same", "same"}, {"with blank ", "b"}};
  for (const rename_case& c : cases) {
    SCOPED_TRACE(c.old_name + " -> " + c.new_name);
    List list;
    Attribute original(3, 1.0);
    original.name = c.old_name;
    Attribute a(original);
    stderr_capture err;
    EXPECT_EQ(list.add_attribute(c.new_name, a), 0);
    EXPECT_EQ(err.lines(), std::vector<std::string>{renamed + c.old_name});
    EXPECT_EQ(a.name, c.new_name);
    EXPECT_EQ(original.name, c.old_name);
    ASSERT_EQ(list.attributes.count(c.new_name), 1u);
    EXPECT_EQ(list.get_attribute_pointer(c.new_name)->name, c.new_name);
  }
}

TEST(ListAddAttribute, DuplicateNameKeepsTheFirstAttribute) {
  const int n = 2 * fentra_test::size() + 1;
  const mpi_counter::snapshot before;
  {
    List list;
    Attribute first(n, 0.0);
    write_ramp(first, n, 1.0);
    Attribute second(n, 0.0);
    write_ramp(second, n, 50.0);
    Attribute other(2, 3.0);
    list.add_attribute("a", other);
    list.add_attribute("z", first);
    Attribute* stored = list.get_attribute_pointer("z");
    Attribute_Array* stored_data = stored->data;
    const mpi_counter::snapshot after_first;

    stderr_capture err;
    EXPECT_EQ(list.add_attribute("z", second), 0);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(list.attributes.size(), 2u);
    EXPECT_EQ(list.get_attribute_pointer("z"), stored);
    EXPECT_EQ(stored->data, stored_data);
    EXPECT_EQ(second.name, "z") << "the caller's attribute still takes the name";
    EXPECT_EQ(after_first.windows_added(), 0) << "the rejected copy is released";
    expect_ramp(*stored, n, 1.0);
    // Stored in name order.
    EXPECT_EQ(list.attributes.begin()->first, "a");
  }
  fentra_test::expect_nothing_left(before);
}

// A missing name gives a new attribute without a value each time, which the Data keeps and
// releases with itself: the caller releases nothing, and nothing is left once the Data goes.
TEST(DataGetAttributePointer, MissingNameGivesDistinctNewAttributesWithoutValue) {
  const long contexts_before = contexts_adopted();
  {
    List list;
    Attribute a(3, 1.0);
    list.add_attribute("present", a);
    Data& data = list;
    const mpi_counter::snapshot before;
    stderr_capture err;
    Attribute* p1 = data.get_attribute_pointer("absent");
    Attribute* p2 = data.get_attribute_pointer("absent");
    Attribute* p3 = data.get_attribute_pointer("Present");  // names are case-sensitive
    for (Attribute* p : {p1, p2, p3}) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->data, nullptr);
      EXPECT_EQ(p->type, TYPE_NONE);
      EXPECT_TRUE(p->name.empty());
      EXPECT_NE(p->context, nullptr);
      EXPECT_NE(p, &list.attributes.at("present"));
    }
    EXPECT_NE(p1, p2);
    EXPECT_EQ(list.attributes.size(), 1u);
    EXPECT_EQ(list.attributes.count("absent"), 0u);
    EXPECT_EQ(unstored_attributes_of(data), 3u);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(before.calls_made(), 0);
    EXPECT_EQ(data.get_attribute_pointer("present"), &list.attributes.at("present"));
    EXPECT_EQ(unstored_attributes_of(data), 3u) << "a stored name hands out the stored one";
    delete p2;  // the caller owns what it was handed; the list releases the rest
    EXPECT_EQ(unstored_attributes_of(data), 2u);
  }
  EXPECT_EQ(contexts_adopted(), contexts_before) << "Contexts left behind by the list";
}

// Which Context the list and the attribute end up with, for list and attribute grids of
// several shapes. The list adopts the attribute's grid only when its own is one dimension
// of 2 points and the attribute's is not one-dimensional.
TEST(ListAddAttribute, ContextDecision) {
  struct context_case {
    std::string label;
    std::vector<int> list_grid;  // empty: a default List's context
    std::vector<int> attribute_grid;
    bool list_adopts;
  };
  const std::vector<context_case> cases = {
      {"list 2 points, attribute 2-D", {2}, {3, 4}, true},
      {"list 2 points, attribute 3-D", {2}, {2, 2, 2}, true},
      {"list 2 points, attribute without grid", {2}, {}, true},
      {"list 2 points, attribute 1-D", {2}, {7}, false},
      {"list 2 points, attribute 1-D of 2", {2}, {2}, false},
      {"list 3 points, attribute 2-D", {3}, {3, 4}, false},
      {"list 2-D, attribute 2-D", {2, 2}, {3, 4}, false},
      {"default list, attribute 2-D", {}, {3, 4}, false},
      {"default list, attribute 1-D", {}, {5}, false},
  };
  for (const context_case& c : cases) {
    SCOPED_TRACE(c.label);
    List list;
    if (!c.list_grid.empty())
      list.context = Context(std::vector<double>(c.list_grid.size(), -1.0),
                             std::vector<double>(c.list_grid.size(), 2.0), c.list_grid, nullptr);
    const Context list_before = list.context;
    Context attribute_context(std::vector<double>(c.attribute_grid.size(), 0.5),
                              std::vector<double>(c.attribute_grid.size(), 1.5), c.attribute_grid,
                              nullptr);
    Attribute a(4, 1.0);
    point_to_context(a, &attribute_context);

    list.add_attribute("x", a);
    const Attribute* stored = list.get_attribute_pointer("x");
    if (c.list_adopts) {
      EXPECT_EQ(a.context, &attribute_context);
      EXPECT_EQ(stored->context, &attribute_context);
      EXPECT_EQ(list.context.get_n_grid_points(), c.attribute_grid);
      EXPECT_EQ(list.context.lower_bounds, attribute_context.lower_bounds);
      EXPECT_EQ(list.context.upper_bounds, attribute_context.upper_bounds);
      EXPECT_EQ(list.context.n_dims, attribute_context.n_dims);
      EXPECT_EQ(list.context.n_points_total, attribute_context.n_points_total);
    } else {
      EXPECT_EQ(a.context, &list.context);
      EXPECT_EQ(stored->context, &list.context);
      EXPECT_EQ(list.context.get_n_grid_points(), list_before.get_n_grid_points());
      EXPECT_EQ(list.context.lower_bounds, list_before.lower_bounds);
    }
    // The attribute's own Context is never changed.
    EXPECT_EQ(attribute_context.get_n_grid_points(), c.attribute_grid);
    EXPECT_EQ(attribute_context.lower_bounds, std::vector<double>(c.attribute_grid.size(), 0.5));
  }
}

// The attribute's own Context stays, unchanged, while another attribute points to it, and
// goes with the last one.
TEST(ListAddAttribute, ValueConstructedAttributeComesToShareTheListsContext) {
  List list;
  list.context = Context({0.0}, {1.0}, {2}, nullptr);
  Attribute a(9, 1.0);  // its own one-dimensional Context of 9 points
  const Attribute keeper(a);
  Context* own = a.context;
  const long adopted = contexts_adopted();
  list.add_attribute("y", a);
  EXPECT_EQ(a.context, &list.context);
  EXPECT_EQ(list.get_attribute_pointer("y")->context, &list.context);
  EXPECT_EQ(list.context.get_n_grid_points(), std::vector<int>{2});
  EXPECT_EQ(keeper.context, own);
  EXPECT_EQ(own->get_n_grid_points(), std::vector<int>{9}) << "the old Context is left alone";
  EXPECT_EQ(contexts_adopted(), adopted);

  Attribute alone(5, 1.0);
  list.add_attribute("z", alone);
  EXPECT_EQ(alone.context, &list.context);
  EXPECT_EQ(contexts_adopted(), adopted) << "a Context nothing points to any more is released";
}

TEST(List, DefaultListIsEmptyWithoutGridPoints) {
  List list;
  EXPECT_TRUE(list.attributes.empty());
  EXPECT_TRUE(list.context.get_n_grid_points().empty());
}

TEST(List, UsableThroughDataPointer) {
  const int n = fentra_test::size() + 1;
  const mpi_counter::snapshot before;
  {
    List* list = new List;
    Data* data = list;
    Attribute a(n, 0.0);
    write_ramp(a, n, 5.0);
    list->add_attribute("b", a);
    {
      stderr_capture err;
      list->add_attribute("a", a);  // named "b" by now
      EXPECT_EQ(err.lines(), std::vector<std::string>{renamed + "b"});
    }
    EXPECT_EQ(data->attributes.size(), 2u);
    Attribute* stored = data->get_attribute_pointer("b");
    EXPECT_EQ(stored, &list->attributes.at("b"));
    expect_ramp(*stored, n, 5.0);
    std::vector<std::string> names;
    for (const auto& entry : data->attributes) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(before.windows_added(), 3);
    delete data;  // releases the stored attributes through the base class
    EXPECT_EQ(before.windows_added(), 1);
  }
  fentra_test::expect_nothing_left(before);
}

}  // namespace
