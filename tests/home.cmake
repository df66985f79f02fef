# The hub, headless: a returning player swipes through the five pages with
# `drag`, taps every tab, replays a won level picked from the level grid, goes back home from
# the level screen and continues the level from the home page; screenshots and dumps are checked.
#
# This file has two roles: included by tests/CMakeLists.txt it adds the tests; run with
# `cmake -P` it either prepares a run (-DWORK=: a seeded data dir and the script with the moves
# of level 3) or checks where a page sits in a dump (-DDUMP= -DNODE= -DX=).
if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED DUMP)
    file(READ "${DUMP}" dump)
    string(REGEX MATCH "\"path\": \"${NODE}\",[^}]*\"x\": (-?[0-9.]+)" found "${dump}")
    if(NOT found)
      message(FATAL_ERROR "home: ${DUMP} has no node ${NODE}")
    endif()
    if(NOT CMAKE_MATCH_1 EQUAL X)
      message(FATAL_ERROR "home: ${NODE} is at x ${CMAKE_MATCH_1} in ${DUMP}, not ${X}")
    endif()
    return()
  endif()
  # -DSRC= -DWORK= -DSOLVE= -DSQLITE3=
  file(REMOVE_RECURSE "${WORK}/home-data")
  file(MAKE_DIRECTORY "${WORK}/home-data")
  set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":350,\"CurrentLevel\":8,\"GuideId\":1,\"OpenSpTip\":true,\"Steps\":{\"1\":9,\"2\":12,\"3\":15,\"4\":14,\"5\":20,\"6\":18,\"7\":21}}")
  execute_process(COMMAND "${SQLITE3}" "${WORK}/home-data/prismora.db"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record}');"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "home: cannot seed the record (${rc})")
  endif()
  file(READ "${SRC}/assets/tables/Level.json" table)
  string(JSON row GET "${table}" 2)
  string(JSON id GET "${row}" Id)
  string(JSON tubes GET "${row}" BottleCount)
  if(NOT id EQUAL 3 OR NOT tubes LESS 8)
    message(FATAL_ERROR "home: row 2 of Level.json is not a one-row level 3 (id ${id}, ${tubes} tubes)")
  endif()
  file(WRITE "${WORK}/home-level-3.json" "${row}")
  execute_process(COMMAND "${SOLVE}" --json --level "${WORK}/home-level-3.json"
    OUTPUT_VARIABLE answer RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "home: level 3 is not solvable here (${rc}): ${answer}")
  endif()
  string(JSON count LENGTH "${answer}" moves)
  math(EXPR last "${count} - 1")
  set(first "")
  set(other "")
  foreach(m RANGE ${last})
    set(taps "")
    foreach(k 0 1)
      string(JSON t GET "${answer}" moves ${m} ${k})
      string(APPEND taps "tap GamePanel/Center/AreaCenter/${t}\nwait 0.3\n")
    endforeach()
    string(APPEND taps "wait 0.3\n")
    if(m EQUAL 0)
      set(first "${taps}")
    else()
      string(APPEND other "${taps}")
    endif()
  endforeach()
  file(READ "${SRC}/tests/scripts/home_flow.txt" script)
  string(REPLACE "@FIRST_MOVE@\n" "${first}" script "${script}")
  string(REPLACE "@OTHER_MOVES@\n" "${other}" script "${script}")
  file(WRITE "${WORK}/home_flow.txt" "${script}")
  return()
endif()

prismora_need(have sqlite3)
if(have)
  add_test(NAME script_home_prepare
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -DSOLVE=$<TARGET_FILE:prismora-solve> -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(script_home_prepare PROPERTIES FIXTURES_SETUP home_prepared)
  prismora_script_run(NAME script_home_flow DATA ${CMAKE_BINARY_DIR}/home-data
    SCRIPT ${CMAKE_BINARY_DIR}/home_flow.txt PREPARED home_prepared SETUP home_shots)
  set(page HomePanelNew/ScrollView/Content)
  add_test(NAME script_home_start_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> home_home.png home_home.json
      "${page}/2/Center/LevelBtn/LevelText=LEVEL 8" HomePanelNew/Tab_Bg1/BtnPanel/Home ${page}/2/Center/Side/SpinBtn)
  add_test(NAME script_home_shop_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> home_shop.png home_shop.json ShopPanel)
  add_test(NAME script_home_levels_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> home_levels.png home_levels.json
      "${page}/0/Center/Pager/PageText=1-25" "${page}/0/Center/LevelList/2/Step/StepNum=15"
      ${page}/0/Center/LevelList/8/Lock)
  add_test(NAME script_home_back_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> home_back.png home_back.json
      "${page}/2/Center/LevelBtn/LevelText=LEVEL 3")
  add_test(NAME script_home_replay_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> home_replay_won.png home_replay_won.json
      WinPanel/Content/Bottom/Continue)
  # Where the swipes left the pager: the page in view starts at the screen's left edge.
  add_test(NAME script_home_swiped_levels_check
    COMMAND ${CMAKE_COMMAND} -DDUMP=home_swiped_levels.json -DNODE=${page}/0 -DX=0 -P ${CMAKE_CURRENT_LIST_FILE})
  add_test(NAME script_home_swiped_rank_check
    COMMAND ${CMAKE_COMMAND} -DDUMP=home_swiped_rank.json -DNODE=${page}/4 -DX=0 -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(script_home_start_check script_home_shop_check script_home_levels_check script_home_back_check
    script_home_replay_check script_home_swiped_levels_check script_home_swiped_rank_check PROPERTIES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} FIXTURES_REQUIRED home_shots)
endif()
