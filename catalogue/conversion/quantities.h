#ifndef FENTRA_CATALOGUE_CONVERSION_QUANTITIES_H
#define FENTRA_CATALOGUE_CONVERSION_QUANTITIES_H

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "catalogue/conversion/quantity.h"
#include "catalogue/job/options.h"
#include "cosmology/cosmology.h"
#include "cosmology/model/constants.h"
#include "cosmology/model/model.h"

// A redshift with a finite, positive scale factor (the core's test); the others give NaN
// rows.
using fentra::valid_redshift;

// Converts blocks of redshifts through the library's own operations. The precise method
// takes the typed model's plain-memory kernels, which read and write the block's memory
// directly (no attribute, no MPI call). The table method goes through the cosmology
// class's attributes on FENTRA_COMM, which the tool sets to MPI_COMM_SELF: each rank
// converts its own rows with no communication, and a block of one rank never meets
// another rank's.
class quantity_converter {
 public:
  quantity_converter(const catalogue_options& options,
                     std::shared_ptr<const fentra::model> model);

  // Rows appended to every block and dropped from its results. The table forms build
  // their grid from the range of the attribute they are given; two rows holding the
  // column's lowest and highest valid redshift give every block the same grid.
  void set_range_rows(std::vector<double> rows) { range_rows_ = std::move(rows); }

  // The block attribute of `count` redshifts (count >= 1), with the range rows after them.
  Attribute block_of(const double* redshifts, int count) const;

  // Whether q is converted from plain memory (convert_rows) rather than from a block
  // attribute (convert).
  bool converts_rows(quantity q) const;

  // The quantities which[0 .. quantities-1] for redshifts[0 .. count-1] into
  // out[k][0 .. count-1], in one pass of the core's kernel that shares the distances of
  // the rows among them (each with the bits it has alone), for quantities that
  // converts_rows. Rows with an invalid redshift hold whatever the library gives for them;
  // the caller makes them NaN.
  void convert_rows(const quantity* which, std::size_t quantities, const double* redshifts,
                    std::size_t count, double* const* out) const;

  // The quantity for the first `count` rows of a block into out[0 .. count-1], for a
  // quantity that does not convert_rows; invalid rows as for convert_rows.
  void convert(quantity q, Attribute& block, const double* redshifts, int count, double* out);

  // The speed of light (km/s) of the chosen method.
  double speed_of_light() const;

  const fentra::model& model() const { return *model_; }
  // The cosmology class of the same parameters, for the table method.
  const cosmology& table_model() const { return table_model_; }

 private:
  Attribute table(quantity q, Attribute& block);
  Attribute hubble(const double* redshifts, int count);
  double table_growth_today();

  catalogue_options options_;
  std::shared_ptr<const fentra::model> model_;
  cosmology table_model_;
  std::vector<double> range_rows_;
  double growth_today_ = NAN;  // D(z = 0) of the growth table, once asked for
};

#endif
