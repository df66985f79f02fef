# Asset checks: the committed art and sounds match their generators, and every asset the code
# and the layouts name exists.
if(TARGET prismora-artgen AND TARGET prismora-soundgen)
  add_test(NAME assets_up_to_date
    COMMAND ${CMAKE_COMMAND}
      -DARTGEN=$<TARGET_FILE:prismora-artgen> -DSOUNDGEN=$<TARGET_FILE:prismora-soundgen>
      -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/assets_fresh
      -P ${CMAKE_SOURCE_DIR}/tools/artgen/check_fresh.cmake)
  set_tests_properties(assets_up_to_date PROPERTIES TIMEOUT 300)
else()
  prismora_missing(cairo)
endif()
add_test(NAME assets_referenced_exist
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tools/artgen/check_names.cmake)
