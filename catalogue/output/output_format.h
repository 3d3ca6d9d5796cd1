#ifndef FENTRA_CATALOGUE_OUTPUT_OUTPUT_FORMAT_H
#define FENTRA_CATALOGUE_OUTPUT_OUTPUT_FORMAT_H

#include <mpi.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/output/column_type.h"
#include "catalogue/output/table_output.h"

// FITS when the output's name ends in .fits or .fit (any case), else HDF5.
bool is_fits_output(const std::string& path);

// Creates the output file at path (the staged temporary name) in the format that
// `named` (the output's final name) asks for. Collective.
outcome create_table_output(const std::string& path, const std::string& named, MPI_Comm comm,
                            std::int64_t rows, const std::vector<output_column>& columns,
                            std::unique_ptr<table_output>& output);

#endif
