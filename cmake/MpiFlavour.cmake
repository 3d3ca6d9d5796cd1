# Which MPI implementation this tree is built with. One build uses one MPI; the name
# chooses the install folders, the package names and the matching parallel HDF5.
#   FENTRA_MPI_FLAVOUR     mpich | openmpi
#   FENTRA_INSTALL_LIBDIR  where this flavour's libraries install, relative to the prefix
set(fentra_mpi_probe "${MPI_CXX_LIBRARY_VERSION_STRING} ${MPI_CXX_COMPILER}")
if(fentra_mpi_probe MATCHES "Open MPI|openmpi")
  set(FENTRA_MPI_FLAVOUR openmpi)
elseif(fentra_mpi_probe MATCHES "MPICH|mpich")
  set(FENTRA_MPI_FLAVOUR mpich)
else()
  message(FATAL_ERROR "FentraCosmology: cannot tell which MPI ${MPI_CXX_COMPILER} is; "
                      "set MPI_CXX_COMPILER to mpicxx.mpich or mpicxx.openmpi")
endif()
set(FENTRA_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/fentracosmology/${FENTRA_MPI_FLAVOUR})
message(STATUS "FentraCosmology: MPI flavour ${FENTRA_MPI_FLAVOUR}")
