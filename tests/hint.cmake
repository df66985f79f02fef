# The hint button and the dead-end warning, headless. A player at level 1
# (tutorial done) wins a one-move level 1, continues to level 2 (props from level 2 on), a small
# board whose move "1>3" leaves no way out: the notice shows, the undo takes it away, and a
# bought hint pulses its tubes. The levels are a table of our own in an assets folder that links
# the real art, so new shipped content cannot move the dead end.
#
# This file has two roles: included by tests/CMakeLists.txt it adds the tests; run with
# `cmake -P` it prepares a run (fresh data dir with a seeded record, the assets folder).
if(CMAKE_SCRIPT_MODE_FILE)
  # -DSRC= -DWORK= -DSQLITE3=
  set(dir "${WORK}/hint-run")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}/data" "${dir}/assets/tables")
  set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":100,\"CurrentLevel\":1,\"GuideId\":1,\"UndosLeft\":5}")
  execute_process(COMMAND "${SQLITE3}" "${dir}/data/prismora.db"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record}');"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hint: cannot seed the record (${rc})")
  endif()
  file(GLOB tables "${SRC}/assets/tables/*.json")
  file(COPY ${tables} DESTINATION "${dir}/assets/tables")
  # Level 1, tubes bottom to top: 0 0 0 / 0 (one move wins). Level 2: 2 1 0 1 / 0 1 0 2 /
  # 2 0 2 1 / empty. Rows are layers, top layer first.
  set(level "[{\"Id\": 1, \"BottleCount\": 2, \"BottleHeight\": 4, \"LevelType\": 0, \"StepLimit\": -1, \"LevelDiff\": 0, \"Rows\": [[0],[0],[0,0]]}, {\"Id\": 2, \"BottleCount\": 4, \"BottleHeight\": 4, \"LevelType\": 0, \"StepLimit\": -1, \"LevelDiff\": 0, \"Rows\": [[1,2,1],[0,0,2],[1,1,0],[2,0,2]]}]")
  foreach(t Level Level_A Level_B)
    file(WRITE "${dir}/assets/tables/${t}.json" "${level}")
  endforeach()
  foreach(sub layouts sprites sounds fonts)
    file(CREATE_LINK "${SRC}/assets/${sub}" "${dir}/assets/${sub}" SYMBOLIC)
  endforeach()
  return()
endif()

prismora_need(have sqlite3)
if(have)
  add_test(NAME script_hint_prepare
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR} -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/hint.cmake)
  set_tests_properties(script_hint_prepare PROPERTIES FIXTURES_SETUP hint_prepared)
  prismora_script_run(NAME script_hint_run DATA ${CMAKE_BINARY_DIR}/hint-run/data
    ASSETS ${CMAKE_BINARY_DIR}/hint-run/assets WORKDIR ${CMAKE_BINARY_DIR}/hint-run TIMEOUT 120
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scripts/hint_dead_end.txt PREPARED hint_prepared SETUP hint_shots)
  set(_d ${CMAKE_BINARY_DIR}/hint-run)
  add_test(NAME script_hint_dead_end_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/hint_dead_end.png ${_d}/hint_dead_end.json
      "GamePanel/Top/DeadEndTip/Text=No way out from here - undo, or add a tube")
  add_test(NAME script_hint_undone_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/hint_undone.png ${_d}/hint_undone.json
      GamePanel/Bottom/HintBtn !GamePanel/Top/DeadEndTip)
  add_test(NAME script_hint_pulse_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/hint_pulse.png ${_d}/hint_pulse.json
      !GamePanel/Top/DeadEndTip !GamePanel/HintTip)
  set_tests_properties(script_hint_dead_end_check script_hint_undone_check script_hint_pulse_check
    PROPERTIES FIXTURES_REQUIRED hint_shots)
endif()
