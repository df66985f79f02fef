# The game against our real player server, headless and in the (virtual) window: a fresh player
# gets an account, wins levels 1 to 5, sees the server's level ranking, and what the game stored
# (level, nickname, avatar) is what the server holds (prismora-onlinecheck starts the server,
# seeds it and checks it afterwards). Loopback only.
#
# Included by tests/CMakeLists.txt it adds the tests; run with `cmake -P` it prepares the runs
# (fresh data dirs with a record past the tutorial, the tap script).
if(CMAKE_SCRIPT_MODE_FILE)
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/solver_taps.cmake)
  # -DSRC= -DWORK= -DSOLVE= -DSQLITE3=
  set(record "{\"Id\":\"\",\"NickName\":\"\",\"Coin\":100,\"CurrentLevel\":1,\"GuideId\":1,\"OpenSpTip\":true}")
  string(REPLACE "'" "''" record_sql "${record}")
  foreach(run headless window)
    file(REMOVE_RECURSE "${WORK}/online-${run}")
    file(MAKE_DIRECTORY "${WORK}/online-${run}/data")
    execute_process(COMMAND "${SQLITE3}" "${WORK}/online-${run}/data/prismora.db"
      "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record_sql}');"
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "online: cannot seed the record (${rc})")
    endif()
  endforeach()

  file(READ "${SRC}/assets/tables/Level.json" table)
  file(READ "${SRC}/tests/scripts/online_flow.txt" script)
  if(EXISTS "${SRC}/tests/scripts/online_after.txt")
    file(READ "${SRC}/tests/scripts/online_after.txt" after)
  else()
    set(after "")
  endif()
  string(REPLACE "@AFTER@\n" "${after}" script "${script}")
  foreach(level RANGE 1 5)
    math(EXPR index "${level} - 1")
    string(JSON row GET "${table}" ${index})
    string(JSON tubes GET "${row}" BottleCount)
    file(WRITE "${WORK}/online-level-${level}.json" "${row}")
    execute_process(COMMAND "${SOLVE}" --json --level "${WORK}/online-level-${level}.json"
      OUTPUT_VARIABLE answer RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "online: level ${level} is not solvable here (${rc}): ${answer}")
    endif()
    prismora_solver_taps("${answer}" ${tubes} taps)
    string(REPLACE "@LEVEL_${level}@\n" "${taps}" script "${script}")
  endforeach()
  foreach(run headless window)
    string(REPLACE "online_" "online-${run}/" run_script "${script}")
    file(WRITE "${WORK}/online-${run}/flow.txt" "${run_script}")
  endforeach()
  return()
endif()

prismora_need(have sqlite3)
if(have)
  add_test(NAME online_prepare
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -DSOLVE=$<TARGET_FILE:prismora-solve> -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/online.cmake)
  set_tests_properties(online_prepare PROPERTIES FIXTURES_SETUP online_prepared)
  set(online_check $<TARGET_FILE:prismora-onlinecheck> --server $<TARGET_FILE:prismora-server>)
  # Headless, and once more in a real (virtual) window: the window run is one of the few smoke
  # runs that keep the window path honest.
  set(window_headless "")
  set(window_window REAL_WINDOW)
  foreach(run headless window)
    prismora_script_run(NAME online_${run}_game ${window_${run}} DATA ${CMAKE_BINARY_DIR}/online-${run}/data
      SCRIPT ${CMAKE_BINARY_DIR}/online-${run}/flow.txt
      WRAP ${online_check} --work ${CMAKE_BINARY_DIR}/online-${run} --data ${CMAKE_BINARY_DIR}/online-${run}/data --
      PREPARED online_prepared SETUP online_${run}_shots)
  endforeach()
  foreach(run headless window)
    if(NOT TEST online_${run}_game)
      continue()
    endif()
    # The popup shows the player's row and server rows beside it (seeded players won level 5).
    add_test(NAME online_${run}_levelrank_check
      COMMAND $<TARGET_FILE:prismora-smokecheck> online-${run}/levelrank.png online-${run}/levelrank.json
        LevelRanklPanel/Content/RankList/0 LevelRanklPanel/Content/RankList/1 LevelRanklPanel/Content/RankList/2
        !LevelRanklPanel/Content/NoInternet)
    # The ranking page inside the home screen: the list, not the notice, and the player's own row
    # (place 27 of 31: the fourth of the seven around it) highlighted; after the profile change
    # it shows the new avatar at once, and the settings dialog opened from the home page.
    set(page HomePanelNew/ScrollView/Content/4/Board)
    add_test(NAME online_${run}_rankpage_check
      COMMAND $<TARGET_FILE:prismora-smokecheck> online-${run}/rankpage.png online-${run}/rankpage.json
        ${page}/ScrollView ${page}/ScrollView/Content/Top1 ${page}/ScrollView/Content/SplitGo
        ${page}/ScrollView/Content/Near4/RankBgOwn !${page}/NoInternet)
    add_test(NAME online_${run}_settings_check
      COMMAND $<TARGET_FILE:prismora-smokecheck> online-${run}/settings.png online-${run}/settings.json
        SettingDialog/Dialog/Profile/UserName SettingDialog/Dialog/Sound/VoiceButton)
    add_test(NAME online_${run}_profile_change_check
      COMMAND $<TARGET_FILE:prismora-smokecheck> online-${run}/rankafter.png online-${run}/rankafter.json
        ${page}/ScrollView/Content/Near4/RankBgOwn ${page}/ScrollView/Content/Near4/UserIcon@Head/4)
    set_tests_properties(online_${run}_levelrank_check online_${run}_rankpage_check online_${run}_settings_check
      online_${run}_profile_change_check PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      FIXTURES_REQUIRED online_${run}_shots)
    if(run STREQUAL "window")
      # Checks of a window run go with it (scripts/sanitize runs the window label on its own).
      set_tests_properties(online_${run}_levelrank_check online_${run}_rankpage_check online_${run}_settings_check
        online_${run}_profile_change_check PROPERTIES LABELS window)
    endif()
  endforeach()
endif()
