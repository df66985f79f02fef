# One library per game folder, with the layers it may use declared, and a check that no file
# includes a layer above its own (so an upward include fails the build even in a header).
#
#   prismora_layer(NAME FOLDER dir [EXCLUDE prefix...] DEPENDS layer...)
#   prismora_layer(NAME FILES stem... DEPENDS layer...)
# (either form takes LIBS lib... for outside libraries the layer itself uses)
# makes prismora_NAME from dir/**/*.cpp (minus paths starting with an EXCLUDE prefix) or from
# the listed stems (stem.cpp), linking prismora_DEP for each DEPENDS (engine and puzzle are the
# libraries made above). A folder without sources yet becomes a header-only library.
# prismora_layer_check() writes the declared order to layers.txt and adds the build step and the
# CTest (layers_declared) that run cmake/check_layers.cmake over the sources.

set_property(GLOBAL PROPERTY PRISMORA_LAYER_LINES
  "engine|FOLDER|engine|"
  "puzzle|FOLDER|core/puzzle|")

function(prismora_layer name)
  cmake_parse_arguments(L "" "FOLDER" "EXCLUDE;FILES;DEPENDS;LIBS" ${ARGN})
  set(srcs "")
  if(L_FOLDER)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${L_FOLDER}/*.cpp)
    foreach(f ${all})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      set(keep TRUE)
      foreach(ex ${L_EXCLUDE})
        string(FIND "${rel}" "${ex}" at)
        if(at EQUAL 0)
          set(keep FALSE)
        endif()
      endforeach()
      if(keep)
        list(APPEND srcs ${f})
      endif()
    endforeach()
    set(kind FOLDER)
    set(paths ${L_FOLDER})
  else()
    foreach(stem ${L_FILES})
      if(EXISTS ${CMAKE_SOURCE_DIR}/${stem}.cpp)
        list(APPEND srcs ${CMAKE_SOURCE_DIR}/${stem}.cpp)
      endif()
    endforeach()
    set(kind FILES)
    set(paths ${L_FILES})
  endif()
  set(libs "")
  foreach(d ${L_DEPENDS})
    list(APPEND libs prismora_${d})
  endforeach()
  if(srcs)
    add_library(prismora_${name} STATIC ${srcs})
    target_link_libraries(prismora_${name} PUBLIC ${libs} PRIVATE ${L_LIBS})
  else()
    add_library(prismora_${name} INTERFACE)
    target_link_libraries(prismora_${name} INTERFACE ${libs} ${L_LIBS})
  endif()
  string(REPLACE ";" "," deps "${L_DEPENDS}")
  string(REPLACE ";" "," paths "${paths}")
  set_property(GLOBAL APPEND PROPERTY PRISMORA_LAYER_LINES "${name}|${kind}|${paths}|${deps}")
endfunction()

function(prismora_layer_check)
  get_property(lines GLOBAL PROPERTY PRISMORA_LAYER_LINES)
  list(JOIN lines "\n" text)
  set(table ${CMAKE_BINARY_DIR}/layers.txt)
  file(WRITE ${table} "${text}\n")
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/engine/*.h ${CMAKE_SOURCE_DIR}/engine/*.cpp
    ${CMAKE_SOURCE_DIR}/common/*.h ${CMAKE_SOURCE_DIR}/common/*.cpp
    ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/platform/*.cpp
    ${CMAKE_SOURCE_DIR}/profile/*.h ${CMAKE_SOURCE_DIR}/profile/*.cpp
    ${CMAKE_SOURCE_DIR}/core/*.h ${CMAKE_SOURCE_DIR}/core/*.cpp
    ${CMAKE_SOURCE_DIR}/online/*.h ${CMAKE_SOURCE_DIR}/online/*.cpp
    ${CMAKE_SOURCE_DIR}/meta/*.h ${CMAKE_SOURCE_DIR}/meta/*.cpp
    ${CMAKE_SOURCE_DIR}/app/*.h ${CMAKE_SOURCE_DIR}/app/*.cpp)
  set(cmd ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DLAYERS=${table}
      -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
  set(stamp ${CMAKE_BINARY_DIR}/layers.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${cmd}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checked} ${table} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking that every include goes down the layer order"
    VERBATIM)
  add_custom_target(prismora_layer_check DEPENDS ${stamp})
  add_dependencies(prismora_game prismora_layer_check)
  set(PRISMORA_LAYER_CHECK_CMD ${cmd} PARENT_SCOPE)
endfunction()
