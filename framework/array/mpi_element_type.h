#ifndef FENTRA_ARRAY_MPI_ELEMENT_TYPE_H
#define FENTRA_ARRAY_MPI_ELEMENT_TYPE_H

#include <mpi.h>

#include "framework/array/element_types.h"

// The MPI datatype of one array element. Predefined types are shared and never released;
// the composite types are a committed contiguous run of doubles that each array makes for
// itself and releases when it is freed.
template <class T>
struct mpi_element_type;

template <MPI_Datatype (*Predefined)()>
struct mpi_predefined_element {
  static constexpr bool is_derived = false;
  static MPI_Datatype create() { return Predefined(); }
  static void release(MPI_Datatype&) {}
};

template <int NDoubles>
struct mpi_contiguous_doubles_element {
  static constexpr bool is_derived = true;
  static MPI_Datatype create() {
    MPI_Datatype type;
    MPI_Type_contiguous(NDoubles, MPI_DOUBLE, &type);
    MPI_Type_commit(&type);
    return type;
  }
  static void release(MPI_Datatype& type) {
    if (type != MPI_DATATYPE_NULL) MPI_Type_free(&type);
  }
};

// MPI's predefined handles are not constant expressions in every implementation, so they
// are reached through functions.
inline MPI_Datatype mpi_double_type() { return MPI_DOUBLE; }
inline MPI_Datatype mpi_float_type() { return MPI_FLOAT; }
inline MPI_Datatype mpi_int_type() { return MPI_INT; }
inline MPI_Datatype mpi_char_type() { return MPI_CHAR; }

template <> struct mpi_element_type<double> : mpi_predefined_element<mpi_double_type> {};
template <> struct mpi_element_type<float> : mpi_predefined_element<mpi_float_type> {};
template <> struct mpi_element_type<int> : mpi_predefined_element<mpi_int_type> {};
template <> struct mpi_element_type<char> : mpi_predefined_element<mpi_char_type> {};
template <> struct mpi_element_type<Vector2> : mpi_contiguous_doubles_element<2> {};
template <> struct mpi_element_type<Vector3> : mpi_contiguous_doubles_element<3> {};
template <> struct mpi_element_type<fftw_complex> : mpi_contiguous_doubles_element<2> {};

#endif
