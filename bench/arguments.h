#ifndef FENTRA_BENCH_ARGUMENTS_H
#define FENTRA_BENCH_ARGUMENTS_H

#include <mpi.h>

#include <cstdint>
#include <cstdio>

#include "framework/strict_number.h"

// The benchmarks' optional numbers on the command line, parsed as strictly as the other
// programs': a bad or out-of-range number, or too few or too many arguments, is a usage error.
// Every rank parses the same arguments, so every rank comes to the same verdict.
class bench_arguments {
 public:
  // Between fewest and most arguments after the program's name.
  bench_arguments(int argc, char** argv, int fewest, int most, const char* usage)
      : argc_(argc), argv_(argv), usage_(usage), ok_(argc - 1 >= fewest && argc - 1 <= most) {}

  // argv[position] in [min_value, max_value], or fallback when the command line ends
  // before it.
  std::int64_t count(int position, std::int64_t fallback, std::int64_t min_value,
                     std::int64_t max_value) {
    if (position >= argc_) return fallback;
    std::int64_t value = fallback;
    if (!parse_integer(argv_[position], min_value, max_value, value)) ok_ = false;
    return value;
  }

  // False after any bad argument, with the usage line written once, by rank 0; the program
  // then ends with status 2.
  bool ok() const {
    if (ok_) return true;
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank == 0) std::fprintf(stderr, "usage: %s\n", usage_);
    return false;
  }

 private:
  int argc_;
  char** argv_;
  const char* usage_;
  bool ok_;
};

// What the programs report for a usage error.
constexpr int bench_usage_status = 2;

#endif
