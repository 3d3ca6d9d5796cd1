# Install layout. Builds with MPICH and with Open MPI install side by side under one prefix:
#   include/fentracosmology/                  headers, the same for every build
#   <FENTRA_INSTALL_LIBDIR>/                  this build's libraries (lib/fentracosmology/<flavour>)
#   <FENTRA_INSTALL_LIBDIR>/bin/, bin/        programs, see InstallProgram.cmake
#   lib/pkgconfig/fentracosmology-<flavour>.pc, each requiring its MPI's own module
#   lib/cmake/FentraCosmology-<flavour>/      the CMake package of this build
# The default flavour's build also installs the plain names: fentracosmology.pc and the
# package FentraCosmology, both standing for the flavoured ones.
include(CMakePackageConfigHelpers)

fentra_mpi_display_name(${FENTRA_MPI_FLAVOUR} FENTRA_MPI_DISPLAY_NAME)
if(FENTRA_MPI_FLAVOUR STREQUAL "mpich")
  set(FENTRA_OTHER_MPI_FLAVOUR openmpi)
  set(FENTRA_MPI_PKG_CONFIG_MODULE mpich)
else()
  set(FENTRA_OTHER_MPI_FLAVOUR mpich)
  set(FENTRA_MPI_PKG_CONFIG_MODULE ompi)
endif()
fentra_mpi_display_name(${FENTRA_OTHER_MPI_FLAVOUR} FENTRA_OTHER_MPI_DISPLAY_NAME)
set(is_default_flavour FALSE)
if(FENTRA_MPI_FLAVOUR STREQUAL FENTRA_DEFAULT_MPI_FLAVOUR)
  set(is_default_flavour TRUE)
endif()

# The libraries find each other through $ORIGIN, wherever the prefix is moved.
set_target_properties(fentrahost fentracosmology PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS fentra_headers fentrahost fentracosmology
  EXPORT FentraCosmologyTargets
  LIBRARY DESTINATION ${FENTRA_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${FENTRA_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${FENTRA_INSTALL_LIBDIR}/bin
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${FENTRA_INCLUDE_SUBDIR})

set(include_dir ${CMAKE_INSTALL_INCLUDEDIR}/${FENTRA_INCLUDE_SUBDIR})
install(FILES fentracosmology.h DESTINATION ${include_dir})
install(FILES framework/report.h framework/mpi_flavour_check.h DESTINATION ${include_dir}/framework)
foreach(dir cosmology framework/array framework/attribute host)
  install(DIRECTORY ${dir}/ DESTINATION ${include_dir}/${dir} FILES_MATCHING PATTERN "*.h")
endforeach()

# CMake package of this flavour.
set(package FentraCosmology-${FENTRA_MPI_FLAVOUR})
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${package})
install(EXPORT FentraCosmologyTargets NAMESPACE FentraCosmology:: DESTINATION ${config_dir}
        FILE ${package}Targets.cmake)
configure_package_config_file(cmake/FentraCosmologyFlavourConfig.cmake.in
  ${PROJECT_BINARY_DIR}/${package}Config.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${package}ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${package}Config.cmake
              ${PROJECT_BINARY_DIR}/${package}ConfigVersion.cmake
              cmake/FentraMpiFlavourOf.cmake
        DESTINATION ${config_dir})

# pkg-config module of this flavour.
file(RELATIVE_PATH FENTRA_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(TOUPPER "FENTRA_LIBRARY_MPI_${FENTRA_MPI_FLAVOUR}" FENTRA_MPI_FLAVOUR_DEFINITION)
set(pc_file ${PROJECT_BINARY_DIR}/fentracosmology-${FENTRA_MPI_FLAVOUR}.pc)
configure_file(cmake/fentracosmology-flavour.pc.in ${pc_file} @ONLY)
install(FILES ${pc_file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The plain names, from the default flavour's build only.
if(is_default_flavour)
  set(default_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/FentraCosmology)
  configure_file(cmake/FentraCosmologyConfig.cmake.in
                 ${PROJECT_BINARY_DIR}/FentraCosmologyConfig.cmake @ONLY)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/FentraCosmologyConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/FentraCosmologyConfig.cmake
                ${PROJECT_BINARY_DIR}/FentraCosmologyConfigVersion.cmake
          DESTINATION ${default_config_dir})
  configure_file(cmake/fentracosmology.pc.in ${PROJECT_BINARY_DIR}/fentracosmology.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/fentracosmology.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
