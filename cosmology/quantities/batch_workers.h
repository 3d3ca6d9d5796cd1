#ifndef FENTRA_COSMOLOGY_QUANTITIES_BATCH_WORKERS_H
#define FENTRA_COSMOLOGY_QUANTITIES_BATCH_WORKERS_H

#include <functional>

// The threads the batches (batch.h) run on. Starting a thread costs tens of microseconds,
// a few models' worth, and a batch call that started its own threads paid that for each
// helper at every call (a sampler's call of 32 models, each slice of a long batch), so
// the helpers are kept: threads of this process started on first need, waiting between
// calls, never calling MPI. A call made while another has them (from another thread, or
// from inside work) starts threads of its own, as does a process made by fork (the
// helpers stay with the parent).
namespace fentra {

// work() on up to `threads` threads at once, the calling thread among them; returns when
// each that started it has returned. A helper that has not started it by the time the
// caller's has returned does not start it: work is meant to share out what is left and
// return when nothing is (as a batch's claims of the next model do), so that a call does
// not wait for a helper slow to wake. work must not throw on a helper (that ends the
// process); the caller's throw is rethrown once the helpers that started are done.
void run_on_threads(unsigned threads, const std::function<void()>& work);

// The most helpers kept between calls: the hardware's threads (at least 16) less the
// caller. A call asking for more threads than that starts its own for that call alone, so
// that one call with thousands of threads does not leave them waiting for the rest of the
// process's life (threads beyond the hardware's never run at once anyway).
unsigned kept_helpers_at_most();

}  // namespace fentra

#endif
