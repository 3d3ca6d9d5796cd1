# Runs the example under mpiexec and checks its status, its standard output and its
# standard error. KIND is "normal" (a table, nothing on standard error) or "usage" (one line
# on standard error, nothing on standard output).
string(REPLACE ";" " " shown "${ARGUMENTS}")
execute_process(COMMAND ${MPIEXEC} -n ${RANKS} ${MPIEXEC_FLAGS} ${PROGRAM} ${ARGUMENTS}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result STREQUAL "${STATUS}")
  message(FATAL_ERROR "status ${result}, expected ${STATUS} for '${shown}'\n${out}\n${err}")
endif()

if(KIND STREQUAL "usage")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "a usage error printed on standard output:\n${out}")
  endif()
  # Rank 0 writes the one line; Open MPI's launcher adds its own report of the exit status
  # after it, which is not the program's.
  string(REGEX MATCHALL "usage: catalogue_distances [^\n]*\n" usage "${err}")
  list(LENGTH usage usage_count)
  if(NOT usage_count EQUAL 1 OR NOT err MATCHES "^usage: " OR err MATCHES "ERROR|WARNING")
    message(FATAL_ERROR "expected one usage line on standard error, got:\n${err}")
  endif()
  return()
endif()

if(NOT err STREQUAL "")
  message(FATAL_ERROR "a normal run wrote to standard error:\n${err}")
endif()
string(REGEX MATCHALL "libfentracosmology example:" headers "${out}")
list(LENGTH headers header_count)
if(NOT header_count EQUAL 1)
  message(FATAL_ERROR "${header_count} headers: the table must come from rank 0 only\n${out}")
endif()
foreach(row "comoving \\[Mpc/h\\]" "luminosity \\[Mpc\\]" "D \\(D -> a early\\)"
            "H \\[h km/s/Mpc\\] +100\\.0000" "c = 300000 km/s")
  string(REGEX MATCHALL "${row}" found "${out}")
  list(LENGTH found found_count)
  if(found_count LESS 1)
    message(FATAL_ERROR "no row or note matching '${row}':\n${out}")
  endif()
endforeach()
# Every row of the table names its unit.
string(REGEX MATCHALL "\n[a-zA-Z][^\n]*" rows "${out}")
foreach(row ${rows})
  if(NOT row MATCHES "\\[|\\(D -> a early\\)|^\nz |^\noperation ")
    message(FATAL_ERROR "row without a unit:${row}")
  endif()
endforeach()
