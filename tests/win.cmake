# The after-win screens, headless: a fresh player past the tutorial plays
# levels 1 to 5 of the shipped table by tapping the tubes, takes the free background that level 3
# reaches from the collection popup (level 4 is then played on it), closes the level-5 popup,
# claims the level-5 reward by advert and continues to the level ranking popup; screenshots and
# tree dumps are checked.
#
# This file has two roles: included by tests/CMakeLists.txt it adds the tests; run with
# `cmake -P` it prepares a run (fresh data dir with a seeded record, the tap script).
if(CMAKE_SCRIPT_MODE_FILE)
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/solver_taps.cmake)
  # -DSRC= -DWORK= -DSOLVE= -DSQLITE3=
  file(REMOVE_RECURSE "${WORK}/win-data")
  file(MAKE_DIRECTORY "${WORK}/win-data")
  # The record of a player who has finished the tutorial and stands at level 1.
  set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":100,\"CurrentLevel\":1,\"GuideId\":1,\"OpenSpTip\":true}")
  string(REPLACE "'" "''" record_sql "${record}")
  execute_process(COMMAND "${SQLITE3}" "${WORK}/win-data/prismora.db"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record_sql}');"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "win: cannot seed the record (${rc})")
  endif()

  file(READ "${SRC}/assets/tables/Level.json" table)
  file(READ "${SRC}/tests/scripts/win_flow.txt" script)
  foreach(level RANGE 1 5)
    math(EXPR index "${level} - 1")
    string(JSON row GET "${table}" ${index})
    string(JSON id GET "${row}" Id)
    string(JSON tubes GET "${row}" BottleCount)
    if(NOT id EQUAL level)
      message(FATAL_ERROR "win: row ${index} of Level.json is level ${id}, not ${level}")
    endif()
    file(WRITE "${WORK}/win-level-${level}.json" "${row}")
    execute_process(COMMAND "${SOLVE}" --json --level "${WORK}/win-level-${level}.json"
      OUTPUT_VARIABLE answer RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "win: level ${level} is not solvable here (${rc}): ${answer}")
    endif()
    prismora_solver_taps("${answer}" ${tubes} taps)
    string(REPLACE "@LEVEL_${level}@\n" "${taps}" script "${script}")
  endforeach()
  file(WRITE "${WORK}/win_flow.txt" "${script}")
  return()
endif()

prismora_need(have sqlite3)
if(have)
  add_test(NAME script_win_prepare
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -DSOLVE=$<TARGET_FILE:prismora-solve> -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/win.cmake)
  set_tests_properties(script_win_prepare PROPERTIES FIXTURES_SETUP win_prepared)
  prismora_script_run(NAME script_win_flow DATA ${CMAKE_BINARY_DIR}/win-data
    SCRIPT ${CMAKE_BINARY_DIR}/win_flow.txt PREPARED win_prepared SETUP win_shots)
  add_test(NAME script_win_panel_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> win_panel.png win_panel.json
      WinPanel/Content/Bottom/Reward WinPanel/Content/Bottom/Continue WinPanel/Content/MultiBar/Triabgle
      WinPanel/Content/CoinBtn/CoinCount)
  add_test(NAME script_win_coins_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> win_coins.png win_coins.json MovePanel WinPanel/Content/CoinBtn)
  add_test(NAME script_win_rank_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> win_rank.png win_rank.json
      LevelRanklPanel/Content/RankList/0 LevelRanklPanel/Content/Bottom/Continue)
  add_test(NAME script_win_collection_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> win_collection_popup.png win_collection_popup.json
      CollectionGetPanel/Content/Buttons/NoADUseBtn !CollectionGetPanel/Content/Buttons/ADUseBtn
      CollectionGetPanel/Content/CollectionIcon@ShowIcon/GameBG_2)
  add_test(NAME script_win_collection_board_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> win_collection_board.png win_collection_board.json
      GamePanel/BG@BG/GameBG_2 GamePanel/Center/AreaCenter/*/mPosObj/*/*/ballColor@gameballs_1/*)
  set_tests_properties(script_win_panel_check script_win_coins_check script_win_rank_check
    script_win_collection_check script_win_collection_board_check PROPERTIES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} FIXTURES_REQUIRED win_shots)
endif()
