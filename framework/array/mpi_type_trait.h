#ifndef FENTRA_ARRAY_MPI_TYPE_TRAIT_H
#define FENTRA_ARRAY_MPI_TYPE_TRAIT_H

#include <mpi.h>

#include <cstddef>
#include <string>
#include <vector>

#include "framework/array/mpi_element_type.h"
#include "framework/report.h"

// Tag selecting the nested cross-section datatype of a block of a multi-dimensional array
// of T ("non-contiguous, multi-dimensional").
template <class T>
struct non_c_d_md {};

template <class Tag>
class mpi_type_trait;

template <class T>
class mpi_type_trait<non_c_d_md<T>> {
 public:
  // The committed type built by the latest get(); the caller owns and frees it.
  MPI_Datatype type = MPI_DATATYPE_NULL;

  // Builds the type that selects, in base elements, the offsets
  //   i0 + i1*d[0] + i2*d[0]*d[1] + ...   for all 0 <= ik < counts[k],
  // with an extent of d[0]*...*d[m-1] elements; m = extents.size(), innermost dimension
  // first. Counts beyond the extents are ignored; missing counts are taken as 1 and an
  // empty extent list as (1), so that no entry is ever read past the end. A negative entry,
  // or an extent whose size in bytes does not fit in MPI_Aint, is reported in one line and
  // gives a committed type that selects nothing.
  MPI_Datatype get(std::vector<int> counts, std::vector<int> extents) {
    if (extents.empty()) extents.assign(1, 1);
    if (counts.size() < extents.size()) counts.resize(extents.size(), 1);
    MPI_Datatype base = mpi_element_type<T>::create();
    MPI_Aint lower_bound = 0;
    MPI_Aint base_extent = 0;
    MPI_Type_get_extent(base, &lower_bound, &base_extent);
    const std::string problem = shape_problem(counts, extents, base_extent);
    if (!problem.empty()) {
      fentra_report("ERROR in mpi_type_trait:" + problem + "; the type selects nothing");
      type = resized_run(0, base, 0);
      mpi_element_type<T>::release(base);
      return type;
    }

    MPI_Datatype level = base;
    MPI_Aint level_elements = 1;
    for (std::size_t k = 0; k < extents.size(); ++k) {
      level_elements *= extents[k];
      MPI_Datatype next = resized_run(counts[k], level, level_elements * base_extent);
      if (k > 0) MPI_Type_free(&level);  // the next level keeps what it was built from
      level = next;
    }
    mpi_element_type<T>::release(base);
    type = level;
    return type;
  }

 private:
  // Why counts and extents (already padded to the same length) cannot describe a type.
  static std::string shape_problem(const std::vector<int>& counts, const std::vector<int>& extents,
                                   MPI_Aint base_extent) {
    MPI_Aint extent_bytes = base_extent;
    MPI_Aint selected_bytes = base_extent;
    for (std::size_t k = 0; k < extents.size(); ++k) {
      if (counts[k] < 0 || extents[k] < 0)
        return "negative count " + std::to_string(counts[k]) + " or extent " +
               std::to_string(extents[k]) + " in dimension " + std::to_string(k);
      if (__builtin_mul_overflow(extent_bytes, static_cast<MPI_Aint>(extents[k]), &extent_bytes) ||
          __builtin_mul_overflow(selected_bytes, static_cast<MPI_Aint>(counts[k]), &selected_bytes))
        return "size of the first " + std::to_string(k + 1) + " dimensions in bytes overflows MPI_Aint";
    }
    return "";
  }

  // `count` consecutive copies of `inner`, given an extent of `extent` bytes (lower bound 0).
  static MPI_Datatype resized_run(int count, MPI_Datatype inner, MPI_Aint extent) {
    MPI_Datatype run;
    MPI_Datatype resized;
    MPI_Type_contiguous(count, inner, &run);
    MPI_Type_create_resized(run, 0, extent, &resized);
    MPI_Type_free(&run);
    MPI_Type_commit(&resized);
    return resized;
  }
};

#endif
