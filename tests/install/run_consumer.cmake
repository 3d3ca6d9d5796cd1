# Script mode: see CMakeLists.txt beside this file.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(package FentraCosmology-${FLAVOUR})
foreach(file ${LIBDIR}/libfentracosmology.so.0 ${LIBDIR}/libfentrahost.so.0
             include/fentracosmology/fentracosmology.h
             lib/pkgconfig/fentracosmology-${FLAVOUR}.pc lib/cmake/${package}/${package}Config.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# find_package
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/cmake-build -DCMAKE_PREFIX_PATH=${prefix}
    -DFENTRA_PACKAGE=${package} -DMPI_CXX_COMPILER=${MPI_CXX_COMPILER})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)

# pkg-config and the MPI compiler wrapper
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs fentracosmology-${FLAVOUR})
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${MPI_CXX_COMPILER} ${SOURCE_DIR}/main.cpp ${flags} -o ${WORK_DIR}/consumer-pkgconfig)

foreach(program ${WORK_DIR}/cmake-build/consumer ${WORK_DIR}/consumer-pkgconfig)
  run(${MPIEXEC} -n 2 ${MPIEXEC_FLAGS} ${program})
  if(NOT run_output MATCHES "consumer ok")
    message(FATAL_ERROR "${program} did not report success:\n${run_output}")
  endif()
endforeach()
