# Which MPI implementation this tree is built with. One build uses one MPI; the name
# chooses the install folders, the package names and the matching parallel HDF5.
#   FENTRA_MPI_FLAVOUR     mpich | openmpi
#   FENTRA_INSTALL_LIBDIR  where this flavour's libraries install, relative to the prefix
include(${CMAKE_CURRENT_LIST_DIR}/FentraMpiFlavourOf.cmake)
fentra_mpi_flavour_of_found_mpi(FENTRA_MPI_FLAVOUR)
if(NOT FENTRA_MPI_FLAVOUR)
  message(FATAL_ERROR "FentraCosmology: cannot tell which MPI ${MPI_CXX_COMPILER} is; "
                      "set MPI_CXX_COMPILER to mpicxx.mpich or mpicxx.openmpi")
endif()
set(FENTRA_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/fentracosmology/${FENTRA_MPI_FLAVOUR})
# Both flavours may be installed under one prefix; MPICH's is the default one, which also
# takes the plain names (fentracosmology.pc, find_package(FentraCosmology), bin/NAME).
set(FENTRA_DEFAULT_MPI_FLAVOUR mpich)
message(STATUS "FentraCosmology: MPI flavour ${FENTRA_MPI_FLAVOUR}")
