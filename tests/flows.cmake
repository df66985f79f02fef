# Flows that used to confuse or dead-end, in the (virtual) window:
# - offline (the player server at a closed loopback port): the ranking page and the level ranking
#   popup show "No internet connection" with Retry; the profile popup takes the settings dialog's
#   place and gives it back; a purchase from the undo dialog's shop shows on the level screen's
#   badges at once; coins bought from the win panel's coin button run no second coin flight
#   (tests/scripts/flows_offline.txt, level 6 played by taps from prismora-solve);
# - against our real player server: a name stored before the first account is the account's name
#   (tests/scripts/flows_account.txt, checked by prismora-onlinecheck --nickname).
#
# Included by tests/CMakeLists.txt it adds the tests; run with `cmake -P` it prepares the runs.
if(CMAKE_SCRIPT_MODE_FILE)
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/solver_taps.cmake)
  # -DSRC= -DWORK= -DSOLVE= -DSQLITE3=
  set(offline "{\"Id\":\"\",\"NickName\":\"Tess Amber\",\"Coin\":100,\"CurrentLevel\":6,\"GuideId\":1,\"OpenSpTip\":true,\"UndosLeft\":0,\"BottleAddLeft\":0}")
  set(account "{\"Id\":\"\",\"NickName\":\"Tess Amber\",\"Coin\":100,\"CurrentLevel\":2,\"GuideId\":1,\"OpenSpTip\":true}")
  foreach(run offline account)
    file(REMOVE_RECURSE "${WORK}/flows-${run}")
    file(MAKE_DIRECTORY "${WORK}/flows-${run}/data")
    string(REPLACE "'" "''" record_sql "${${run}}")
    execute_process(COMMAND "${SQLITE3}" "${WORK}/flows-${run}/data/prismora.db"
      "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record_sql}');"
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "flows: cannot seed the record (${rc})")
    endif()
  endforeach()
  # Port 9 (discard) on the loopback: nobody listens, every request fails at once.
  file(WRITE "${WORK}/flows-offline/settings.json"
    "{\"liveServerUrl\": \"http://127.0.0.1:9\", \"testServerUrl\": \"http://127.0.0.1:9\"}\n")

  file(READ "${SRC}/assets/tables/Level.json" table)
  string(JSON row GET "${table}" 5)
  string(JSON id GET "${row}" Id)
  string(JSON tubes GET "${row}" BottleCount)
  if(NOT id EQUAL 6)
    message(FATAL_ERROR "flows: row 5 of Level.json is level ${id}, not 6")
  endif()
  file(WRITE "${WORK}/flows-level-6.json" "${row}")
  execute_process(COMMAND "${SOLVE}" --json --level "${WORK}/flows-level-6.json"
    OUTPUT_VARIABLE answer RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "flows: level 6 is not solvable here (${rc}): ${answer}")
  endif()
  prismora_solver_taps("${answer}" ${tubes} taps)
  file(READ "${SRC}/tests/scripts/flows_offline.txt" script)
  string(REPLACE "@LEVEL_6@\n" "${taps}" script "${script}")
  file(WRITE "${WORK}/flows-offline/flow.txt" "${script}")
  return()
endif()

prismora_need(have sqlite3)
if(have)
  add_test(NAME flows_prepare
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -DSOLVE=$<TARGET_FILE:prismora-solve> -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/flows.cmake)
  set_tests_properties(flows_prepare PROPERTIES FIXTURES_SETUP flows_prepared)
  prismora_script_run(NAME flows_offline_game REAL_WINDOW DATA ${CMAKE_BINARY_DIR}/flows-offline/data
    SETTINGS ${CMAKE_BINARY_DIR}/flows-offline/settings.json SCRIPT ${CMAKE_BINARY_DIR}/flows-offline/flow.txt
    PREPARED flows_prepared SETUP flows_offline_shots)
  prismora_script_run(NAME flows_account_game REAL_WINDOW DATA ${CMAKE_BINARY_DIR}/flows-account/data
    SCRIPT ${CMAKE_SOURCE_DIR}/tests/scripts/flows_account.txt
    WRAP $<TARGET_FILE:prismora-onlinecheck> --server $<TARGET_FILE:prismora-server>
      --work ${CMAKE_BINARY_DIR}/flows-account --data ${CMAKE_BINARY_DIR}/flows-account/data
      --nickname "Tess Amber" --
    PREPARED flows_prepared SETUP flows_account_shots)
  if(TEST flows_offline_game)
    set(page HomePanelNew/ScrollView/Content/4/Board)
    set(check $<TARGET_FILE:prismora-smokecheck>)
    add_test(NAME flows_rank_offline_check
      COMMAND ${check} flows_rank_offline.png flows_rank_offline.json
        ${page}/NoInternet/Retry ${page}/NoInternet/Title !${page}/Waiting !${page}/ScrollView)
    # Retry asked again (for the account first) and came back to the notice, not to waiting.
    add_test(NAME flows_rank_retry_check
      COMMAND ${check} flows_rank_offline.png flows_rank_retry.json ${page}/NoInternet/Retry !${page}/Waiting)
    # The default name is shown, and an account id is not claimed before there is one.
    add_test(NAME flows_settings_check
      COMMAND ${check} flows_settings.png flows_settings.json "SettingDialog/Dialog/Profile/UserName=Tess Amber"
        "SettingDialog/Dialog/Profile/IDText=ID: assigned when online")
    add_test(NAME flows_one_dialog_check
      COMMAND ${check} flows_profile.png flows_profile.json HeadPanel/Dialog/CliamBtn !SettingDialog/Dialog/BtnClose
        !SettingDialog/Dialog/Profile/UserName)
    add_test(NAME flows_settings_back_check
      COMMAND ${check} flows_settings_back.png flows_settings_back.json SettingDialog/Dialog/BtnClose !HeadPanel)
    add_test(NAME flows_badges_check
      COMMAND ${check} flows_badges.png flows_badges.json GamePanel/Bottom/UndoBtn/UndoCountBG/UndoCount=5
        GamePanel/Bottom/AddBtn/AddCountBG/AddCount=5 !GamePanel/Bottom/UndoBtn/UndoAD !GamePanel/Bottom/AddBtn/AddAD)
    # The balance shows the 1000 bought (100 + 1500 of the mega pack + 1000), and the level's coin
    # win line stays empty: the purchase is not shown as the win (the shop's own flight may still
    # be closing; the win panel runs none).
    add_test(NAME flows_win_bought_check
      COMMAND ${check} flows_win_bought.png flows_win_bought.json WinPanel/Content/Bottom/Continue
        WinPanel/Content/CoinBtn/CoinCount=2600 WinPanel/Content/CoinText=)
    add_test(NAME flows_levelrank_offline_check
      COMMAND ${check} flows_levelrank_offline.png flows_levelrank_offline.json
        LevelRanklPanel/Content/NoInternet/Retry LevelRanklPanel/Content/RankList/0 !LevelRanklPanel/Content/Waiting)
    set(offline_checks flows_rank_offline_check flows_rank_retry_check flows_settings_check flows_one_dialog_check
      flows_settings_back_check flows_badges_check flows_win_bought_check flows_levelrank_offline_check)
    set_tests_properties(${offline_checks} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      FIXTURES_REQUIRED flows_offline_shots LABELS window)
  endif()
  if(TEST flows_account_game)
    set(page HomePanelNew/ScrollView/Content/4/Board)
    add_test(NAME flows_account_rank_check
      COMMAND $<TARGET_FILE:prismora-smokecheck> flows_account_rank.png flows_account_rank.json ${page}/ScrollView
        !${page}/NoInternet)
    set_tests_properties(flows_account_rank_check PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      FIXTURES_REQUIRED flows_account_shots LABELS window)
  endif()
endif()
