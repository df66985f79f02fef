# Best possible and the levels past the table, headless: a player wins level 4 with the
# solver's moves and the win panel's line names the level's proven fewest moves (a star when
# they match); the level grid stars the levels won in the fewest moves. A player at level 1001
# sees the grid carry on and plays level 1001, made from its number.
#
# Two roles as tests/win.cmake: included it adds the tests; with `cmake -P` and MODE prepare it
# seeds the records and writes the tap script, with MODE check it checks the dumps.
if(CMAKE_SCRIPT_MODE_FILE)
  # Finds the node whose path is PATH in a dump's text (one member a line, as the game writes
  # it); OUT_found, OUT_active and OUT_text. A text search: walking the JSON array in CMake takes
  # half a minute for a screen's dump.
  function(best_node dump path out)
    string(FIND "${dump}" "\"path\": \"${path}\"," at)
    if(at LESS 0)
      set(${out}_found FALSE PARENT_SCOPE)
      return()
    endif()
    string(SUBSTRING "${dump}" ${at} 1200 node)
    string(FIND "${node}" "}" end)
    string(SUBSTRING "${node}" 0 ${end} node)
    string(REGEX MATCH "\"active\": (true|false)" m "${node}")
    set(active ${CMAKE_MATCH_1})
    set(text "")
    if(node MATCHES "\"text\": \"([^\"]*)\"")
      set(text "${CMAKE_MATCH_1}")
    endif()
    set(${out}_found TRUE PARENT_SCOPE)
    set(${out}_active ${active} PARENT_SCOPE)
    set(${out}_text "${text}" PARENT_SCOPE)
  endfunction()

  if(MODE STREQUAL "prepare")
    include(${CMAKE_CURRENT_LIST_DIR}/../cmake/solver_taps.cmake)
    file(READ "${SRC}/assets/tables/Level.json" table)
    string(JSON min1 GET "${table}" 0 MinSteps)
    string(JSON min2 GET "${table}" 1 MinSteps)
    string(JSON min3 GET "${table}" 2 MinSteps)
    math(EXPR over2 "${min2} + 4")
    foreach(who best endless)
      file(REMOVE_RECURSE "${WORK}/${who}-data")
      file(MAKE_DIRECTORY "${WORK}/${who}-data")
      if(who STREQUAL "best")
        set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":100,\"CurrentLevel\":4,\"GuideId\":1,\"OpenSpTip\":true,\"Steps\":{\"1\":${min1},\"2\":${over2},\"3\":${min3}}}")
      else()
        string(JSON count LENGTH "${table}")
        math(EXPR past "${count} + 1")
        set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":100,\"CurrentLevel\":${past},\"GuideId\":1,\"OpenSpTip\":true}")
      endif()
      execute_process(COMMAND "${SQLITE3}" "${WORK}/${who}-data/prismora.db"
        "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record}');"
        RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "best: cannot seed the record (${rc})")
      endif()
    endforeach()
    string(JSON row GET "${table}" 3)
    string(JSON tubes GET "${row}" BottleCount)
    file(WRITE "${WORK}/best-level-4.json" "${row}")
    execute_process(COMMAND "${SOLVE}" --json --level "${WORK}/best-level-4.json" OUTPUT_VARIABLE answer RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "best: level 4 is not solvable here (${rc}): ${answer}")
    endif()
    prismora_solver_taps("${answer}" ${tubes} taps)
    string(JSON moves LENGTH "${answer}" moves)
    file(WRITE "${WORK}/best-level-4.moves" "${moves}")
    file(READ "${SRC}/tests/scripts/best_flow.txt" script)
    string(REPLACE "@LEVEL_4@\n" "${taps}" script "${script}")
    file(WRITE "${WORK}/best_flow.txt" "${script}")
    return()
  endif()

  # MODE check: the win panel's line and star, then the grid's stars.
  file(READ "${SRC}/assets/tables/Level.json" table)
  string(JSON min4 GET "${table}" 3 MinSteps)
  string(JSON exact4 GET "${table}" 3 MinStepsExact)
  file(READ "${WORK}/best-level-4.moves" moves)
  if(NOT exact4 EQUAL 1)
    message(FATAL_ERROR "best: level 4's MinSteps is not proven; the check needs a level whose minimum is")
  endif()
  set(want "${moves} moves - best possible ${min4}")
  file(READ "${WORK}/best_win.json" dump)
  best_node("${dump}" "WinPanel/Content/BestLine/BestText" line)
  if(NOT line_found OR NOT line_active OR NOT line_text STREQUAL want)
    message(FATAL_ERROR "best: the win panel's line is '${line_text}' (found ${line_found}, active ${line_active}), expected '${want}'")
  endif()
  set(perfect FALSE)
  if(moves EQUAL min4)
    set(perfect TRUE)
  endif()
  best_node("${dump}" "WinPanel/Content/BestLine/PerfectMark" mark)
  if(NOT mark_found OR (perfect AND NOT mark_active) OR (NOT perfect AND mark_active))
    message(FATAL_ERROR "best: the perfect mark is active=${mark_active}, expected ${perfect} (${moves} moves, fewest ${min4})")
  endif()
  file(READ "${WORK}/best_grid.json" dump)
  foreach(cell 0 1 2 3)
    best_node("${dump}" "HomePanelNew/ScrollView/Content/0/Center/LevelList/${cell}/Perfect" star)
    set(expect FALSE)
    if(cell EQUAL 0 OR cell EQUAL 2 OR (cell EQUAL 3 AND perfect))
      set(expect TRUE)
    endif()
    if(NOT star_found OR (expect AND NOT star_active) OR (NOT expect AND star_active))
      message(FATAL_ERROR "best: the grid's star of level ${cell}+1 is active=${star_active}, expected ${expect}")
    endif()
  endforeach()
  # Past the table: the grid's page and the level screen carry on.
  string(JSON count LENGTH "${table}")
  math(EXPR past "${count} + 1")
  file(READ "${WORK}/endless_grid.json" dump)
  best_node("${dump}" "HomePanelNew/ScrollView/Content/0/Center/LevelBtn/LevelText" sel)
  if(NOT sel_text STREQUAL "LEVEL ${past}")
    message(FATAL_ERROR "best: the grid selects '${sel_text}', expected 'LEVEL ${past}'")
  endif()
  file(READ "${WORK}/endless_level.json" dump)
  best_node("${dump}" "GamePanel/Top/LevelBg/LevelText" lv)
  if(NOT lv_active OR NOT lv_text STREQUAL "LEVEL ${past}")
    message(FATAL_ERROR "best: the level screen shows '${lv_text}', expected 'LEVEL ${past}'")
  endif()
  return()
endif()

prismora_need(have sqlite3)
if(have)
  add_test(NAME script_best_prepare
    COMMAND ${CMAKE_COMMAND} -DMODE=prepare -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -DSOLVE=$<TARGET_FILE:prismora-solve> -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/best.cmake)
  set_tests_properties(script_best_prepare PROPERTIES FIXTURES_SETUP best_prepared)
  prismora_script_run(NAME script_best_flow DATA ${CMAKE_BINARY_DIR}/best-data
    SCRIPT ${CMAKE_BINARY_DIR}/best_flow.txt PREPARED best_prepared SETUP best_shots)
  prismora_script_run(NAME script_endless_flow DATA ${CMAKE_BINARY_DIR}/endless-data
    SCRIPT ${CMAKE_SOURCE_DIR}/tests/scripts/endless_flow.txt PREPARED best_prepared SETUP best_shots)
  add_test(NAME script_best_check
    COMMAND ${CMAKE_COMMAND} -DMODE=check -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/best.cmake)
  add_test(NAME script_best_shots_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> best_win.png best_win.json
      WinPanel/Content/BestLine/BestText WinPanel/Content/Bottom/Continue)
  add_test(NAME script_endless_shots_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> endless_level.png endless_level.json
      GamePanel/Top/LevelBg/LevelText GamePanel/Center/AreaTop/0 GamePanel/Center/AreaBottom/6)
  set_tests_properties(script_best_check script_best_shots_check script_endless_shots_check PROPERTIES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} FIXTURES_REQUIRED best_shots)
endif()
