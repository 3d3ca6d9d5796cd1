// Progress that gives the processor away while it finds nothing to do, for the test
// programs. MPICH over UCX polls without pause while it waits, so with more ranks than
// cores a rank that waits in a collective keeps its core for its whole time slice while
// the rank it waits for cannot run: a barrier then takes a scheduling period (tens of
// milliseconds) and a window creation hundreds. Defined in the test executable (exported),
// this wrapper takes the place of UCX's own entry point for every caller, calls it, and
// yields after every few polls that found no event, as Open MPI does by itself when its
// ranks outnumber the cores. What MPI does is unchanged; only who runs while it waits.
#include <dlfcn.h>
#include <sched.h>

namespace {

constexpr unsigned idle_polls_per_yield = 16;

}  // namespace

struct ucp_worker;

extern "C" unsigned ucp_worker_progress(ucp_worker* worker) {
  using progress_function = unsigned (*)(ucp_worker*);
  static const progress_function ucx_progress =
      reinterpret_cast<progress_function>(dlsym(RTLD_NEXT, "ucp_worker_progress"));
  static thread_local unsigned idle_polls = 0;
  if (ucx_progress == nullptr) return 0;
  const unsigned events = ucx_progress(worker);
  if (events == 0 && ++idle_polls % idle_polls_per_yield == 0) sched_yield();
  return events;
}
