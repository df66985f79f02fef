# The developer test panel, headless: with --debug its strip is on the level
# screen and its jump and win buttons work; without it nothing of the panel exists.
#
# Included by tests/CMakeLists.txt it adds the tests; run with `cmake -P` it either prepares a
# run (-DWORK=: a data dir with the record of a player at level 12 past the tutorial) or checks
# a dump (-DDUMP= with -DPRESENT= / -DABSENT=: ';'-separated texts that must / must not occur).
if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED DUMP)
    file(READ "${DUMP}" dump)
    foreach(text IN LISTS PRESENT)
      string(FIND "${dump}" "${text}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "dev_panel: ${DUMP} does not contain ${text}")
      endif()
    endforeach()
    foreach(text IN LISTS ABSENT)
      string(FIND "${dump}" "${text}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "dev_panel: ${DUMP} contains ${text}")
      endif()
    endforeach()
    return()
  endif()
  # -DWORK= -DSQLITE3=
  file(REMOVE_RECURSE "${WORK}/dev-data-${MODE}")
  file(MAKE_DIRECTORY "${WORK}/dev-data-${MODE}")
  # Today's spins already refilled, so the daily wheel does not pop up over the home screen.
  string(TIMESTAMP today "%d")
  string(REGEX REPLACE "^0" "" today "${today}")
  set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":100,\"CurrentLevel\":12,\"GuideId\":1,\"OpenSpTip\":true,\"SpinTimes\":3,\"SpinOpenDay\":${today}}")
  execute_process(COMMAND "${SQLITE3}" "${WORK}/dev-data-${MODE}/prismora.db"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record}');"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dev_panel: cannot seed the record (${rc})")
  endif()
  return()
endif()

prismora_need(have sqlite3)
if(have)
  set(work ${CMAKE_BINARY_DIR}/dev-panel)
  file(MAKE_DIRECTORY ${work})
  foreach(mode debug release)
    add_test(NAME script_dev_panel_${mode}_prepare
      COMMAND ${CMAKE_COMMAND} -DWORK=${work} -DMODE=${mode} -DSQLITE3=${have_sqlite3}
        -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(script_dev_panel_${mode}_prepare PROPERTIES FIXTURES_SETUP dev_panel_${mode}_prepared)
  endforeach()
  prismora_script_run(NAME script_dev_panel_debug DATA ${work}/dev-data-debug ARGS --debug
    WORKDIR ${work} TIMEOUT 120 SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scripts/dev_panel_debug.txt
    PREPARED dev_panel_debug_prepared SETUP dev_panel_debug_ran)
  prismora_script_run(NAME script_dev_panel_release DATA ${work}/dev-data-release
    WORKDIR ${work} TIMEOUT 120 SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scripts/dev_panel_release.txt
    PREPARED dev_panel_release_prepared SETUP dev_panel_release_ran)
  add_test(NAME script_dev_panel_check_strip
    COMMAND $<TARGET_FILE:prismora-smokecheck> dev_level12.png dev_level12.json
      GamePanel/JumpLevel GamePanel/JumpLevel/Input_LevelID GamePanel/JumpLevel/TestBtn
      GamePanel/JumpLevel/JumpSPBtn GamePanel/JumpLevel/JumpBtn GamePanel/JumpLevel/TestWinBtn
      GamePanel/JumpLevel/GenBtn)
  add_test(NAME script_dev_panel_check_jump
    COMMAND ${CMAKE_COMMAND} -DDUMP=dev_level13.json "-DPRESENT=\"LEVEL 13\"" -P ${CMAKE_CURRENT_LIST_FILE})
  add_test(NAME script_dev_panel_check_form
    COMMAND $<TARGET_FILE:prismora-smokecheck> dev_form.png dev_form.json
      GamePanel/Test/Frame GamePanel/Test/Frame/InputBottles GamePanel/Test/Frame/TestBtn)
  add_test(NAME script_dev_panel_check_win
    COMMAND $<TARGET_FILE:prismora-smokecheck> dev_win.png dev_win.json WinPanel)
  add_test(NAME script_dev_panel_check_release
    COMMAND ${CMAKE_COMMAND} -DDUMP=dev_release.json "-DPRESENT=\"GamePanel/JumpLevel\""
      "-DABSENT=JumpBtn;TestWinBtn;Input_LevelID;InputBottles;GenBtn" -P ${CMAKE_CURRENT_LIST_FILE})
  foreach(t strip jump form win)
    set_tests_properties(script_dev_panel_check_${t} PROPERTIES WORKING_DIRECTORY ${work}
      FIXTURES_REQUIRED dev_panel_debug_ran)
  endforeach()
  set_tests_properties(script_dev_panel_check_release PROPERTIES WORKING_DIRECTORY ${work}
    FIXTURES_REQUIRED dev_panel_release_ran)
endif()
