#ifndef FENTRA_CATALOGUE_OUTPUT_HDF5_TABLE_OUTPUT_H
#define FENTRA_CATALOGUE_OUTPUT_HDF5_TABLE_OUTPUT_H

#include <mpi.h>

#include <memory>

#include "catalogue/output/column_type.h"
#include "catalogue/output/hdf5_output.h"
#include "catalogue/output/table_output.h"

// The tool's HDF5 output: one dataset per column at the root, each with a `units`
// attribute, and the run described in attributes of the root.
class hdf5_table_output : public table_output {
 public:
  static outcome create(const std::string& path, MPI_Comm comm, std::int64_t rows,
                        const std::vector<output_column>& columns,
                        std::unique_ptr<table_output>& output);

  void start_reserving() override { file_.start_reserving(); }
  outcome finish_reserving() override { return file_.finish_reserving(); }
  outcome write_block(std::int64_t first, std::int64_t count,
                      const std::vector<const void*>& columns) override;
  outcome describe(const std::string& name, double value) override;
  outcome describe(const std::string& name, std::int64_t value) override;
  outcome describe(const std::string& name, const std::string& value) override;
  outcome describe(const std::string& name, const std::vector<double>& values) override;
  outcome close() override;

 private:
  hdf5_output file_;
};

#endif
