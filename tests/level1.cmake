# Level 1, headless, from a new record through the tutorial to the win, on
# the board fixture tables (tests/game/fixtures/board) so the taps do not depend on the shipped
# content. Screenshots before, during and after; the dumps show the overlay steps and the win.
#
# Included by tests/CMakeLists.txt it adds the tests; run with `cmake -P` it prepares a run: an
# empty data dir and an assets dir made of the fixture tables and links to the real art.
if(CMAKE_SCRIPT_MODE_FILE)
  # -DSRC= -DWORK=
  file(REMOVE_RECURSE "${WORK}/level1-data" "${WORK}/level1-assets")
  file(MAKE_DIRECTORY "${WORK}/level1-data" "${WORK}/level1-assets")
  file(COPY "${SRC}/tests/game/fixtures/board/" DESTINATION "${WORK}/level1-assets/tables")
  foreach(sub layouts sprites sounds fonts)
    file(CREATE_LINK "${SRC}/assets/${sub}" "${WORK}/level1-assets/${sub}" SYMBOLIC)
  endforeach()
  return()
endif()

set(work ${CMAKE_BINARY_DIR}/level1)
add_test(NAME script_level1_prepare
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${work} -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(script_level1_prepare PROPERTIES FIXTURES_SETUP level1_prepared)
prismora_script_run(NAME script_level1 DATA ${work}/level1-data ASSETS ${work}/level1-assets
  WORKDIR ${work} TIMEOUT 120 SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scripts/level1_tutorial.txt
  PREPARED level1_prepared SETUP level1_ran)
add_test(NAME script_level1_check_before
  COMMAND $<TARGET_FILE:prismora-smokecheck> level1_before.png level1_before.json
    GamePanel/Center/AreaCenter/0 GuideUIPanel/Mask GuideUIPanel/Finger GuideUIPanel/GuideTexts/0)
add_test(NAME script_level1_check_guide
  COMMAND $<TARGET_FILE:prismora-smokecheck> level1_guide1.png level1_guide1.json
    GuideUIPanel/Mask GuideUIPanel/GuideTexts/1)
add_test(NAME script_level1_check_during
  COMMAND $<TARGET_FILE:prismora-smokecheck> level1_during.png level1_guide2.json GuideUIPanel/GuideTexts/2)
add_test(NAME script_level1_check_after
  COMMAND $<TARGET_FILE:prismora-smokecheck> level1_after.png level1_after.json WinPanel)
foreach(t before guide during after)
  set_tests_properties(script_level1_check_${t} PROPERTIES WORKING_DIRECTORY ${work}
    FIXTURES_REQUIRED level1_ran)
endforeach()
