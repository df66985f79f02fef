# Levels players make and share as codes, in a real window (xvfb-run): the first run makes a
# level on the Create screen, shares it (the code shown and put on the clipboard) and pastes it
# back under "Play a code"; the code it showed is handed to a second run (a fresh player's
# record), which refuses an unsolvable code and then plays the shared one to its win panel.
#
# This file has two roles: included by tests/CMakeLists.txt it adds the tests; run with
# `cmake -P` it prepares a run (MODE=create: fresh data dirs and the first script; MODE=play:
# the second script, from the first run's dump and prismora-solve --code).
if(CMAKE_SCRIPT_MODE_FILE)
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/solver_taps.cmake)
  if(MODE STREQUAL "create")
    # -DSRC= -DWORK= -DSQLITE3=
    set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":500,\"CurrentLevel\":8,\"GuideId\":1,\"OpenSpTip\":true}")
    string(REPLACE "'" "''" record_sql "${record}")
    foreach(dir codes-create-data codes-play-data)
      file(REMOVE_RECURSE "${WORK}/${dir}")
      file(MAKE_DIRECTORY "${WORK}/${dir}")
      execute_process(COMMAND "${SQLITE3}" "${WORK}/${dir}/prismora.db"
        "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record_sql}');"
        RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "codes: cannot seed the record in ${dir} (${rc})")
      endif()
    endforeach()
    configure_file("${SRC}/tests/scripts/codes_create.txt" "${WORK}/codes_create.txt" COPYONLY)
    return()
  endif()
  # MODE=play -DSRC= -DWORK= -DSOLVE=
  file(READ "${WORK}/codes_create_shared.json" dump)
  string(JSON count LENGTH "${dump}")
  math(EXPR last "${count} - 1")
  set(code "")
  foreach(i RANGE ${last})
    string(JSON path GET "${dump}" ${i} path)
    if(path STREQUAL "CreatePanel/Bottom/Code")
      string(JSON code GET "${dump}" ${i} text)
    endif()
  endforeach()
  if(code STREQUAL "")
    message(FATAL_ERROR "codes: the create run showed no code")
  endif()
  execute_process(COMMAND "${SOLVE}" --json --code "${code}" OUTPUT_VARIABLE answer RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "codes: the shared code ${code} is not solvable here (${rc}): ${answer}")
  endif()
  execute_process(COMMAND "${SOLVE}" --code "${code}" OUTPUT_VARIABLE about)
  string(REGEX MATCH ": ([0-9]+) tubes" tubes "${about}")
  set(tubes "${CMAKE_MATCH_1}")
  prismora_solver_taps("${answer}" ${tubes} taps)
  file(READ "${SRC}/tests/scripts/codes_play.txt" script)
  string(REPLACE "@CODE@" "${code}" script "${script}")
  string(REPLACE "@MOVES@\n" "${taps}" script "${script}")
  file(WRITE "${WORK}/codes_play.txt" "${script}")
  return()
endif()

prismora_need(have sqlite3)
if(have)
  add_test(NAME script_codes_prepare
    COMMAND ${CMAKE_COMMAND} -DMODE=create -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -DSQLITE3=${have_sqlite3} -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(script_codes_prepare PROPERTIES FIXTURES_SETUP codes_prepared LABELS window)
  prismora_script_run(NAME script_codes_create DATA ${CMAKE_BINARY_DIR}/codes-create-data
    SCRIPT ${CMAKE_BINARY_DIR}/codes_create.txt REAL_WINDOW PREPARED codes_prepared SETUP codes_created)
  add_test(NAME script_codes_play_prepare
    COMMAND ${CMAKE_COMMAND} -DMODE=play -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -DSOLVE=$<TARGET_FILE:prismora-solve> -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(script_codes_play_prepare PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    FIXTURES_REQUIRED "codes_prepared;codes_created" FIXTURES_SETUP codes_play_prepared LABELS window)
  prismora_script_run(NAME script_codes_play DATA ${CMAKE_BINARY_DIR}/codes-play-data
    SCRIPT ${CMAKE_BINARY_DIR}/codes_play.txt REAL_WINDOW PREPARED codes_play_prepared
    SETUP codes_played)

  set(board CreatePanel/Board)
  add_test(NAME script_codes_create_open_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> codes_create_open.png codes_create_open.json
      "CreatePanel/Settings/Colours/Value=4" "CreatePanel/Settings/Tubes/Value=6"
      "CreatePanel/Settings/Height/Value=4" "CreatePanel/Bottom/Status=Place 16 more balls" ${board}/5
      CreatePanel/Palette/3 !CreatePanel/Bottom/Code)
  add_test(NAME script_codes_create_undone_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> codes_create_undone.png codes_create_undone.json
      "CreatePanel/Bottom/Status=Place 1 more ball" ${board}/1/2 !${board}/1/3 !${board}/4)
  add_test(NAME script_codes_create_solvable_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> codes_create_solvable.png codes_create_solvable.json
      "CreatePanel/Bottom/Status=Solvable in 7 moves" ${board}/0/3@gameballs_1/ball2 ${board}/1/3@gameballs_1/ball1)
  # The pinned code of this level (docs/LEVEL_CODES.md): shown, copied, and pasted back.
  add_test(NAME script_codes_create_shared_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> codes_create_shared.png codes_create_shared.json
      "CreatePanel/Bottom/Code=14HR-PA00-3" "CreatePanel/Bottom/Copied=Copied to the clipboard")
  add_test(NAME script_codes_pasted_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> codes_pasted.png codes_pasted.json
      "PlayCodePanel/Dialog/CodeInput=14HR-PA00-3")
  set_tests_properties(script_codes_create_open_check script_codes_create_undone_check
    script_codes_create_solvable_check script_codes_create_shared_check script_codes_pasted_check PROPERTIES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} FIXTURES_REQUIRED codes_created LABELS window)

  add_test(NAME script_codes_play_refused_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> codes_play_refused.png codes_play_refused.json
      "PlayCodePanel/Dialog/Message=That level cannot be solved, so it cannot be played")
  add_test(NAME script_codes_play_level_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> codes_play_level.png codes_play_level.json
      "GamePanel/Top/LevelBg/LevelText=CODE" GamePanel/Bottom/UndoBtn GamePanel/Bottom/AddBtn
      GamePanel/Bottom/HintBtn !PlayCodePanel !HomePanelNew)
  add_test(NAME script_codes_play_won_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> codes_play_won.png codes_play_won.json
      "WinPanel/Content/BestLine/BestText=7 moves - best possible 7 - perfect!" WinPanel/Content/Bottom/Continue
      !WinPanel/Content/Bottom/Reward !WinPanel/Content/Slider !WinPanel/Content/MultiBar)
  # No coins and no level from a code level.
  add_test(NAME script_codes_play_home_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> codes_play_home.png codes_play_home.json
      "HomePanelNew/ScrollView/Content/2/Center/LevelBtn/LevelText=LEVEL 8"
      "HomePanelNew/ScrollView/Content/2/Top/CoinPlate/CoinText=500")
  set_tests_properties(script_codes_play_refused_check script_codes_play_level_check
    script_codes_play_won_check script_codes_play_home_check PROPERTIES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} FIXTURES_REQUIRED codes_played LABELS window)
endif()
