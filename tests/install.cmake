# The installed game: `cmake --install` into a temporary prefix (install_and_start), or the
# Debian package from `cpack -G DEB` unpacked into one (package_deb, which also checks the
# declared dependencies); then the installed program starts headless from there with a fresh
# record and lands in level 1, reading the installed assets (with those moved away it cannot
# start, so no source path is in use). The desktop entry and AppStream metadata are validated
# where the validators are installed.
#
# Two roles: included by tests/CMakeLists.txt it adds the tests; run with `cmake -P` it runs one.
if(CMAKE_SCRIPT_MODE_FILE)
  # -DBUILD= -DWORK= [-DDEB=ON]
  file(REMOVE_RECURSE "${WORK}")
  if(DEB)
    execute_process(COMMAND cpack -G DEB -B "${WORK}/deb" WORKING_DIRECTORY "${BUILD}"
      OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
    file(GLOB deb "${WORK}/deb/prismora_*.deb")
    if(NOT rc EQUAL 0 OR NOT deb)
      message(FATAL_ERROR "install: cpack -G DEB failed (${rc}): ${out}")
    endif()
    execute_process(COMMAND dpkg-deb -f "${deb}" Depends OUTPUT_VARIABLE depends RESULT_VARIABLE rc)
    foreach(lib libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libcurl4 libsqlite3-0)
      if(NOT depends MATCHES "(^|[ ,])${lib}([ ,]|$)")
        message(FATAL_ERROR "install: the package does not depend on ${lib}: ${depends}")
      endif()
    endforeach()
    execute_process(COMMAND dpkg-deb -x "${deb}" "${WORK}/root" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "install: cannot unpack ${deb}")
    endif()
    set(p "${WORK}/root/usr")
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/prefix"
      OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "install: cmake --install failed (${rc}): ${out}")
    endif()
    set(p "${WORK}/prefix")
  endif()
  foreach(f bin/prismora share/prismora/assets/tables/Level.json
            share/applications/org.prismora.Prismora.desktop
            share/icons/hicolor/256x256/apps/org.prismora.Prismora.png
            share/metainfo/org.prismora.Prismora.metainfo.xml)
    if(NOT EXISTS "${p}/${f}")
      message(FATAL_ERROR "install: ${f} is not installed")
    endif()
  endforeach()

  file(WRITE "${WORK}/start.txt" "wait 0.5\ndump ${WORK}/start.json\nquit\n")
  set(run "${p}/bin/prismora" --headless --data-dir "${WORK}/data" --script "${WORK}/start.txt")
  execute_process(COMMAND ${run} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/start.json")
    message(FATAL_ERROR "install: the installed game did not start (${rc}): ${out}")
  endif()
  file(READ "${WORK}/start.json" tree)
  if(NOT tree MATCHES "\"GamePanel\"" OR NOT tree MATCHES "\"AreaCenter\"")
    message(FATAL_ERROR "install: the installed game did not reach level 1: ${tree}")
  endif()

  file(RENAME "${p}/share/prismora/assets" "${p}/share/prismora/assets.away")
  file(REMOVE_RECURSE "${WORK}/data")
  execute_process(COMMAND ${run} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "install: the game started without its installed assets (a source path in use?)")
  endif()

  find_program(DESKTOP_VALIDATE desktop-file-validate)
  if(DESKTOP_VALIDATE)
    execute_process(COMMAND "${DESKTOP_VALIDATE}" "${p}/share/applications/org.prismora.Prismora.desktop"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "install: the desktop entry is not valid: ${out}")
    endif()
  endif()
  find_program(APPSTREAMCLI appstreamcli)
  if(APPSTREAMCLI)
    execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --pedantic
      "${p}/share/metainfo/org.prismora.Prismora.metainfo.xml"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "install: the AppStream metadata is not valid: ${out}")
    endif()
  endif()
  file(REMOVE_RECURSE "${WORK}")
  return()
endif()

add_test(NAME install_and_start
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_BINARY_DIR}/install-check
    -P ${CMAKE_CURRENT_LIST_FILE})
find_program(DPKG_DEB dpkg-deb)
if(DPKG_DEB)
  add_test(NAME package_deb
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_BINARY_DIR}/package-check -DDEB=ON
      -P ${CMAKE_CURRENT_LIST_FILE})
endif()
set_tests_properties(install_and_start PROPERTIES TIMEOUT 300)
if(DPKG_DEB)
  set_tests_properties(package_deb PROPERTIES TIMEOUT 600)
endif()
