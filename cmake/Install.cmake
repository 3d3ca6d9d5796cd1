include(CMakePackageConfigHelpers)

install(TARGETS fentra_headers fentrahost fentracosmology
  EXPORT FentraCosmologyTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${FENTRA_INCLUDE_SUBDIR})

install(FILES fentracosmology.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${FENTRA_INCLUDE_SUBDIR})
install(FILES framework/report.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${FENTRA_INCLUDE_SUBDIR}/framework)
foreach(dir cosmology framework/array framework/attribute host)
  install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${FENTRA_INCLUDE_SUBDIR}/${dir}
    FILES_MATCHING PATTERN "*.h")
endforeach()

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/FentraCosmology)
install(EXPORT FentraCosmologyTargets NAMESPACE FentraCosmology:: DESTINATION ${config_dir})
configure_package_config_file(cmake/FentraCosmologyConfig.cmake.in
  ${PROJECT_BINARY_DIR}/FentraCosmologyConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/FentraCosmologyConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/FentraCosmologyConfig.cmake
              ${PROJECT_BINARY_DIR}/FentraCosmologyConfigVersion.cmake
        DESTINATION ${config_dir})

file(RELATIVE_PATH FENTRA_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(cmake/fentracosmology.pc.in ${PROJECT_BINARY_DIR}/fentracosmology.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/fentracosmology.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
