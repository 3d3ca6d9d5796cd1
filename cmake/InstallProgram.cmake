# fentra_install_program(<target>): installs a program of this build so that the MPICH
# and the Open MPI builds can share one prefix. The program itself goes to the flavour's
# folder (FENTRA_INSTALL_LIBDIR/bin, beside the libraries it loads); bin/<name>.<flavour>
# links to it, and the default flavour's build also makes bin/<name>.
function(fentra_install_program target)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(program_dir ${FENTRA_INSTALL_LIBDIR}/bin)
  # The libraries, seen from the program's folder and from bin/ (where $ORIGIN points when
  # the program is loaded by the path of its link, as ldd does); both relative to the prefix.
  file(RELATIVE_PATH bin_to_libdir /${CMAKE_INSTALL_BINDIR} /${FENTRA_INSTALL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/..;$ORIGIN/${bin_to_libdir}")
  install(TARGETS ${target} RUNTIME DESTINATION ${program_dir})

  file(RELATIVE_PATH link_target /${CMAKE_INSTALL_BINDIR} /${program_dir}/${name})
  set(links ${name}.${FENTRA_MPI_FLAVOUR})
  if(FENTRA_MPI_FLAVOUR STREQUAL FENTRA_DEFAULT_MPI_FLAVOUR)
    list(APPEND links ${name})
  endif()
  foreach(link ${links})
    install(CODE "
      set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${bin_dir}\")
      message(STATUS \"Installing: \${bin_dir}/${link} -> ${link_target}\")
      file(CREATE_LINK \"${link_target}\" \"\${bin_dir}/${link}\" SYMBOLIC)")
  endforeach()
endfunction()
