// Every Context an attribute's constructor makes has owners: the attributes that point to
// it. It lives as long as one of them does (results that point to their operand's Context
// keep it after the operand is gone) and is released with the last one, so no operation
// leaves a Context behind.
#include <gtest/gtest.h>
#include <mpi.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_sum.h"
#include "framework/attribute/list.h"
#include "host/attribute_arithmetic.h"
#include "tests/support/attribute_io.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::taken;

struct making_case {
  std::string name;
  std::function<void(int n)> run;  // makes attributes and lets them all go
};

std::vector<making_case> cases() {
  return {
      {"default and value constructors", [](int n) {
         Attribute empty;
         Attribute value(n, 1.5);
         Attribute vectors(n, Vector2{1.0, 2.0});
       }},
      {"copies and moves share the Context", [](int n) {
         Attribute a(n, 1.0);
         Attribute copy(a);
         Attribute moved(std::move(copy));
         EXPECT_EQ(copy.context, a.context);
         EXPECT_EQ(moved.context, a.context);
       }},
      {"assignments let go of the Context pointed to before", [](int n) {
         Attribute a(n, 1.0);
         Attribute b(n + 1, 2.0);
         Attribute c;
         b = a;
         c = std::move(b);
         a = a;  // self-assignment keeps everything
         EXPECT_EQ(b.context, a.context);
         EXPECT_EQ(c.context, a.context);
       }},
      {"sums and host arithmetic", [](int n) {
         Attribute a(n, 2.0);
         Attribute s = a + a;
         Attribute t = a + Attribute_Scalar(1.0);
         Attribute p = pow(a, 2.0);
         Attribute q = 1.0 / a;
         Attribute r = 3.0 * sqrt(a);
         EXPECT_EQ(s.context, a.context);
         EXPECT_EQ(r.context, a.context);
       }},
      {"cosmology operations", [](int n) {
         cosmology c;
         Attribute z(n, 0.5);
         Attribute h = c.hubble(z);
         Attribute d = taken(c.redshift_to_distance(z, 0, 1));
         Attribute g = c.redshift_to_growth(z);
         Attribute dp = taken(c.redshift_to_distance_precise(z, 0, 1));
         Attribute gp = c.redshift_to_growth_precise(z, 1);
         Attribute inverse = taken(c.distance_to_redshift(d, 1));
       }},
      {"lists, their entry points and names not stored", [](int n) {
         cosmology c;
         List list;
         Attribute z(n, 0.5);
         list.add_attribute("z", z);
         c.redshift_to_distance(&list, "z", "d", 3, 0);
         c.redshift_to_growth(&list, "z", "g");
         c.redshift_to_distance_precise(&list, "z", "dp", 2, 1);
         c.redshift_to_growth_precise(&list, "z", "gp", 0);
         EXPECT_EQ(list.get_attribute_pointer("absent")->data, nullptr);
       }},
  };
}

TEST(ContextOwnership, NoOperationLeavesAContextBehind) {
  const int n = 2 * fentra_test::size() + 1;
  for (const making_case& c : cases()) {
    const long before = contexts_adopted();
    {
      fentra_test::stderr_capture quiet;  // the growth of a named input warns of its name
      for (int repetition = 0; repetition < 3; ++repetition) c.run(n);
    }
    EXPECT_EQ(contexts_adopted(), before) << c.name;
  }
}

TEST(ContextOwnership, ResultsKeepTheirOperandsContext) {
  const int n = fentra_test::size() + 3;
  const long before = contexts_adopted();
  {
    std::unique_ptr<Attribute> a(new Attribute(n, 4.0));
    Context* const shared = a->context;
    Attribute root = sqrt(*a);
    Attribute copy(root);
    a.reset();
    EXPECT_EQ(root.context, shared);
    EXPECT_EQ(root.context->get_n_grid_points(), std::vector<int>{n});
    EXPECT_EQ(copy.context->n_points_total, n);
    EXPECT_EQ(contexts_adopted(), before + 1);
  }
  EXPECT_EQ(contexts_adopted(), before);
}

// Many attributes one after another hold no more Contexts than one does.
TEST(ContextOwnership, ManyAttributesDoNotAccumulateContexts) {
  const long before = contexts_adopted();
  for (int i = 0; i < 10000; ++i) {
    Attribute empty;
    Attribute copy(empty);
    EXPECT_LE(contexts_adopted(), before + 1);
  }
  EXPECT_EQ(contexts_adopted(), before);
}

}  // namespace
