#ifndef FENTRA_CATALOGUE_JOB_EXIT_WATCHER_H
#define FENTRA_CATALOGUE_JOB_EXIT_WATCHER_H

#include <string>

// A small process that outlives this one to remove a file this one leaves behind however
// it ends, SIGKILL included: MPICH's launcher, on SIGHUP, kills the ranks without passing
// the signal on, and a killed rank removes nothing itself. The watcher waits on a
// connection from this process; when it closes while a path is being watched, the
// watcher removes that path. It runs in a session of its own (a kill of the ranks' process group misses it)
// and holds none of this process's other files (a launcher waiting for the ranks' output
// to end does not wait for it).

// Forks the watcher. Called before MPI_Init, so that no MPI state is copied; a failure
// leaves the process without a watcher, and watch() then does nothing.
void start_exit_watcher();

// The file to remove should this process end before forget(); replaces any earlier one.
// Not for signal handlers.
void watch(const std::string& path);

// Nothing to remove any more (the file is renamed or removed).
void forget();

#endif
