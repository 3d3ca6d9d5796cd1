// The I/O floor of fentra-catalogue: the same (independent) reads of a column and writes of
// float64 datasets of the same length (their space reserved first, as the tool does), with
// the same block plan, and no conversion. Each dataset is written from a buffer of its own,
// as the tool writes each of its columns: the first holds the redshifts just read, the
// others what they were filled with, so the floor moves as many distinct bytes as the tool.
// Its ranks wait for each other as the tool's do at the same rank count (asleep once the
// tool's threads would outnumber the processors).
//
//   mpiexec -n RANKS catalogue_io_floor INPUT DATASET OUTPUT [DATASETS_WRITTEN] [BLOCK_ROWS]
//
// Prints "io_floor rows RANKS ranks SECONDS s" from rank 0; OUTPUT is removed afterwards.
#include <mpi.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/arguments.h"
#include "catalogue/conversion/block_plan.h"
#include "catalogue/conversion/conversion_threads.h"
#include "catalogue/input/hdf5_column_reader.h"
#include "catalogue/input/hdf5_handle.h"
#include "catalogue/job/idle_wait.h"
#include "catalogue/job/options.h"
#include "catalogue/output/hdf5_output.h"

namespace {

constexpr int max_copies = 64;

outcome copy_column(const std::string& input, const std::string& dataset, const std::string& output,
                    int copies, std::int64_t block_rows, MPI_Comm comm) {
  int rank = 0, ranks = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &ranks);
  std::unique_ptr<column_source> column;
  outcome result = agree(hdf5_column_reader::open(input, dataset, comm, column), comm);
  if (!result.ok()) return result;
  const block_plan plan(column->rows(), ranks, block_rows);
  // The ranks wait for each other as the tool's would at this rank count.
  sleep_while_waiting(threads_outnumber_processors(comm, 1 + default_conversion_threads(comm)));
  std::vector<output_dataset> datasets;
  for (int i = 0; i < copies; ++i) datasets.push_back({"copy" + std::to_string(i), "1"});
  hdf5_output out;
  result = agree(hdf5_output::create(output, comm, plan.total_rows(), datasets, out), comm);
  // The tool reserves the rows' space before writing them; so does the floor.
  if (result.ok()) result = out.reserve_rows();
  const std::size_t buffer_rows =
      static_cast<std::size_t>(std::min(block_rows, plan.rows_of(rank).count));
  std::vector<std::vector<double>> buffers(static_cast<std::size_t>(copies),
                                           std::vector<double>(buffer_rows));
  for (std::int64_t step = 0; result.ok() && step < plan.steps(); ++step) {
    const row_range block = plan.block_of(rank, step);
    result = agree(column->read(block.first, block.count, buffers[0].data()), comm);
    for (int i = 0; result.ok() && i < copies; ++i)
      result = out.write(static_cast<std::size_t>(i), block.first, block.count,
                         buffers[static_cast<std::size_t>(i)].data());
    result = agree(result, comm);
  }
  const outcome closed = agree(out.close(), comm);
  return result.ok() ? closed : result;
}

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  silence_hdf5_errors();
  bench_arguments arguments(argc, argv, 3, 5,
                            "catalogue_io_floor INPUT DATASET OUTPUT [COPIES] [BLOCK_ROWS]");
  const int copies = static_cast<int>(arguments.count(4, 1, 1, max_copies));
  const std::int64_t block_rows = arguments.count(5, default_block_rows, 1, max_block_rows);
  int status = bench_usage_status;
  if (arguments.ok()) {
    MPI_Barrier(MPI_COMM_WORLD);
    const double start = MPI_Wtime();
    const outcome result = copy_column(argv[1], argv[2], argv[3], copies, block_rows, MPI_COMM_WORLD);
    const double seconds = MPI_Wtime() - start;
    if (rank == 0) {
      if (result.ok())
        std::printf("io_floor %d datasets, %d ranks, %.3f s\n", copies, ranks, seconds);
      else
        report_failure(result, "catalogue_io_floor");
      ::unlink(argv[3]);
    }
    status = result.status;
  }
  MPI_Finalize();
  return status;
}
