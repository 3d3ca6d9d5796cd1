// Attributes that outlive MPI: destroying them after MPI_Finalize must make no MPI call
// except the MPI_Finalized query (allowed after finalize), and that query only for an
// attribute that holds a value. Own main: the test needs to run past MPI_Finalize.
#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/attribute/attribute.h"
#include "tests/support/mpi_handle_counter.h"

namespace {

int failures = 0;
int world_rank = 0;

void check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::printf("[rank %d] FAILED: %s\n", world_rank, what.c_str());
  std::fflush(stdout);
}

struct victim {
  std::string label;
  std::unique_ptr<Attribute> attribute;
  long calls_expected;  // MPI calls its destruction may make after finalize
};

}  // namespace

// The arrays of attributes destroyed after MPI_Finalize are abandoned by design (nothing may
// release them then), so LeakSanitizer, in a build that has it, does not check this program.
extern "C" int __lsan_is_turned_off() { return 1; }

int main(int argc, char** argv) {
  // Windows are still alive at MPI_Finalize here on purpose. UCX's registration cache
  // asserts on that at finalize (MPICH on UCX aborts), so it is switched off for this
  // program unless the caller set it.
  setenv("UCX_RCACHE_ENABLE", "n", 0);
  setenv("UCX_LOG_LEVEL", "error", 0);  // no warnings about the windows left behind
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &world_rank);
  int ranks = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);

  // Destroying a holding attribute while MPI runs does release its window, so the counters
  // below would see any call the destructor makes.
  {
    const mpi_counter::snapshot before;
    { Attribute a(3, 1.0); }
    check(before.windows_added() == 0,
          "an attribute destroyed before finalize releases its window");
    check(before.calls_made() > 1, "destroying an attribute before finalize makes MPI calls");
  }

  std::vector<victim> victims;
  victims.push_back({"double attribute", std::make_unique<Attribute>(2 * ranks + 1, 2.5), 1});
  victims.push_back({"Vector3 attribute", std::make_unique<Attribute>(ranks, Vector3{1, 2, 3}), 1});
  victims.push_back({"copy", std::make_unique<Attribute>(*victims[0].attribute), 1});
  {
    auto changed = std::make_unique<Attribute>();
    changed->set_attribute(*victims[1].attribute->data);
    victims.push_back({"attribute given a value by set_attribute", std::move(changed), 1});
  }
  victims.push_back({"attribute without value", std::make_unique<Attribute>(), 0});
  victims.push_back({"copy of an attribute without value",
                     std::make_unique<Attribute>(*victims.back().attribute), 0});

  const long windows_alive = mpi_counter::live_windows();
  MPI_Finalize();

  for (victim& v : victims) {
    const long calls_before = mpi_counter::calls();
    v.attribute.reset();
    const long made = mpi_counter::calls() - calls_before;
    check(made == v.calls_expected, "destroying the " + v.label + " after finalize made " +
                                        std::to_string(made) + " MPI call(s), expected " +
                                        std::to_string(v.calls_expected) + " (MPI_Finalized only)");
  }
  check(mpi_counter::live_windows() == windows_alive, "no window was freed after finalize");

  if (failures == 0 && world_rank == 0)
    std::printf("PASSED: attributes destroyed after MPI_Finalize made no MPI call besides "
                "MPI_Finalized, on %d rank(s)\n", ranks);
  if (failures != 0) std::printf("[rank %d] FAILED: %d check(s)\n", world_rank, failures);
  return failures == 0 ? 0 : 1;
}
