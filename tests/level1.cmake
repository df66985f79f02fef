# Level 1 in the real (virtual) window, from a new record through the tutorial to the win, on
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

find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  set(work ${CMAKE_BINARY_DIR}/level1)
  add_test(NAME window_level1_prepare
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${work} -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(window_level1_prepare PROPERTIES FIXTURES_SETUP level1_prepared)
  add_test(NAME window_level1
    COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy
      ${XVFB_RUN} -a -s "-screen 0 1280x1024x24"
      $<TARGET_FILE:prismora> --data-dir ${work}/level1-data --assets ${work}/level1-assets --window 540x960
      --script ${CMAKE_CURRENT_SOURCE_DIR}/scripts/level1_tutorial.txt)
  set_tests_properties(window_level1 PROPERTIES WORKING_DIRECTORY ${work} TIMEOUT 120
    FIXTURES_REQUIRED level1_prepared FIXTURES_SETUP level1_ran)
  add_test(NAME window_level1_check_before
    COMMAND $<TARGET_FILE:prismora-smokecheck> level1_before.png level1_before.json
      GamePanel/Center/AreaCenter/0 GuideUIPanel/Mask GuideUIPanel/Finger GuideUIPanel/GuideTexts/0)
  add_test(NAME window_level1_check_guide
    COMMAND $<TARGET_FILE:prismora-smokecheck> level1_guide1.png level1_guide1.json
      GuideUIPanel/Mask GuideUIPanel/GuideTexts/1)
  add_test(NAME window_level1_check_during
    COMMAND $<TARGET_FILE:prismora-smokecheck> level1_during.png level1_guide2.json GuideUIPanel/GuideTexts/2)
  add_test(NAME window_level1_check_after
    COMMAND $<TARGET_FILE:prismora-smokecheck> level1_after.png level1_after.json WinPanel)
  foreach(t before guide during after)
    set_tests_properties(window_level1_check_${t} PROPERTIES WORKING_DIRECTORY ${work}
      FIXTURES_REQUIRED level1_ran)
  endforeach()
endif()
