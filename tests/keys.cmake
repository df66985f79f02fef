# Playing with keys alone, in a real (virtual) window: the hub walked with the arrow keys, a
# level played with the number keys, the win flow passed with Escape and the pad's buttons
# (tests/scripts/keys_flow.txt); screenshots and dumps are checked, the dumps also for where the
# focus ring is.
#
# This file has two roles: included by tests/CMakeLists.txt it adds the tests; run with
# `cmake -P` it either prepares a run (-DWORK=: a seeded data dir and the script with the moves
# of level 3 as number keys) or checks which button a dump says is focused (-DDUMP= -DNODE=).
if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED DUMP)
    file(READ "${DUMP}" dump)
    string(REGEX MATCH "\"path\": \"([^\"]*)\",[^}]*\"focused\": true" found "${dump}")
    if(NOT found)
      message(FATAL_ERROR "keys: ${DUMP} shows no focus ring")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL NODE)
      message(FATAL_ERROR "keys: the ring is on ${CMAKE_MATCH_1} in ${DUMP}, not on ${NODE}")
    endif()
    return()
  endif()
  # -DSRC= -DWORK= -DSOLVE= -DSQLITE3=
  file(REMOVE_RECURSE "${WORK}/keys-data")
  file(MAKE_DIRECTORY "${WORK}/keys-data")
  set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":350,\"CurrentLevel\":3,\"GuideId\":1,\"OpenSpTip\":true,\"Steps\":{\"1\":9,\"2\":12}}")
  execute_process(COMMAND "${SQLITE3}" "${WORK}/keys-data/prismora.db"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record}');"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "keys: cannot seed the record (${rc})")
  endif()
  file(READ "${SRC}/assets/tables/Level.json" table)
  string(JSON row GET "${table}" 2)
  string(JSON id GET "${row}" Id)
  string(JSON tubes GET "${row}" BottleCount)
  if(NOT id EQUAL 3 OR tubes GREATER 10)
    message(FATAL_ERROR "keys: row 2 of Level.json is not level 3 with at most ten tubes (id ${id}, ${tubes} tubes)")
  endif()
  file(WRITE "${WORK}/keys-level-3.json" "${row}")
  execute_process(COMMAND "${SOLVE}" --json --level "${WORK}/keys-level-3.json"
    OUTPUT_VARIABLE answer RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "keys: level 3 is not solvable here (${rc}): ${answer}")
  endif()
  # Tube t is number key t + 1 (the tenth is 0). The first move is undone with Ctrl+Z and made
  # again.
  string(JSON count LENGTH "${answer}" moves)
  math(EXPR last "${count} - 1")
  set(keys "")
  foreach(m RANGE ${last})
    set(move "")
    foreach(k 0 1)
      string(JSON t GET "${answer}" moves ${m} ${k})
      math(EXPR digit "(${t} + 1) % 10")
      string(APPEND move "key ${digit}\nwait 0.3\n")
    endforeach()
    string(APPEND move "wait 0.3\n")
    if(m EQUAL 0)
      string(APPEND keys "${move}key undo\nwait 0.5\n")
    endif()
    string(APPEND keys "${move}")
  endforeach()
  file(READ "${SRC}/tests/scripts/keys_flow.txt" script)
  string(REPLACE "@LEVEL_3@\n" "${keys}" script "${script}")
  file(WRITE "${WORK}/keys_flow.txt" "${script}")
  return()
endif()

prismora_need(have sqlite3 xvfb-run)
if(have)
  add_test(NAME window_keys_prepare
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -DSOLVE=$<TARGET_FILE:prismora-solve> -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(window_keys_prepare PROPERTIES FIXTURES_SETUP keys_prepared LABELS window)
  prismora_script_run(NAME window_keys_flow DATA ${CMAKE_BINARY_DIR}/keys-data
    SCRIPT ${CMAKE_BINARY_DIR}/keys_flow.txt PREPARED keys_prepared SETUP keys_shots REAL_WINDOW)
  set(page HomePanelNew/ScrollView/Content)
  set(checks "")
  # Where the ring is at each step.
  foreach(pair
      "keys_home.json=${page}/2/Center/LevelBtn"
      "keys_levels.json=${page}/0/Center/LevelBtn"
      "keys_win.json=WinPanel/Content/Bottom/Continue"
      "keys_plates.json=GamePanel/Center/AreaCenter/0/bottleBtn")
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 dump)
    list(GET parts 1 node)
    string(REGEX REPLACE "[.]json$" "" name "${dump}")
    add_test(NAME window_${name}_focus_check
      COMMAND ${CMAKE_COMMAND} -DDUMP=${dump} -DNODE=${node} -P ${CMAKE_CURRENT_LIST_FILE})
    list(APPEND checks window_${name}_focus_check)
  endforeach()
  add_test(NAME window_keys_settings_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> keys_settings.png keys_settings.json SettingDialog)
  add_test(NAME window_keys_collection_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> keys_collection.png keys_collection.json CollectionGetPanel
      "GamePanel/Top/LevelBg/LevelText=LEVEL 3")
  add_test(NAME window_keys_plates_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> keys_plates.png keys_plates.json
      "GamePanel/Top/LevelBg/LevelText=LEVEL 4" "GamePanel/Center/AreaCenter/0/KeyNumber/Text=1"
      "GamePanel/Center/AreaCenter/1/KeyNumber/Text=2" !WinPanel)
  add_test(NAME window_keys_back_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> keys_back.png keys_back.json
      "${page}/2/Center/LevelBtn/LevelText=LEVEL 4" !SettingDialog)
  list(APPEND checks window_keys_settings_check window_keys_collection_check window_keys_plates_check
    window_keys_back_check)
  set_tests_properties(${checks} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} FIXTURES_REQUIRED keys_shots LABELS window)
endif()
