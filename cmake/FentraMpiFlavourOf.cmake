# fentra_mpi_flavour_of_found_mpi(<var>): sets <var> to mpich or openmpi after
# find_package(MPI COMPONENTS CXX), or to an empty string when the MPI cannot be told.
# Shared by the build and by the installed package configs, so that both name an MPI the
# same way. The library's version string is the surest sign; the wrapper's real name and the
# include folders (Debian keeps each MPI's headers in a folder named after it) back it up
# when FindMPI did not determine the version.
function(fentra_mpi_flavour_of_found_mpi out)
  set(compiler "${MPI_CXX_COMPILER}")
  if(compiler AND EXISTS "${compiler}")
    get_filename_component(compiler "${compiler}" REALPATH)
  endif()
  foreach(sign "${MPI_CXX_LIBRARY_VERSION_STRING}" "${compiler}" "${MPI_CXX_INCLUDE_DIRS}")
    if(sign MATCHES "Open MPI|openmpi")
      set(${out} openmpi PARENT_SCOPE)
      return()
    elseif(sign MATCHES "MPICH|mpich")
      set(${out} mpich PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The name users know each flavour by, for messages.
function(fentra_mpi_display_name flavour out)
  if(flavour STREQUAL "openmpi")
    set(${out} "Open MPI" PARENT_SCOPE)
  elseif(flavour STREQUAL "mpich")
    set(${out} "MPICH" PARENT_SCOPE)
  else()
    set(${out} "an MPI that is neither MPICH nor Open MPI" PARENT_SCOPE)
  endif()
endfunction()
