# The daily challenge round, headless, with network time from
# prismora-timeserver on loopback (Sat, 07 Mar 2026 12:00:00 GMT, the game run with TZ=UTC0): the
# challenge page, the day's level played to the win by tapping (moves from prismora-solve), the
# daily win's claim, the won day's mark flying into the bar, and the first box opened.
#
# This file has two roles: included by tests/CMakeLists.txt it adds the tests; run with
# `cmake -P` it prepares a run (fresh data dir with a seeded record, the tap script).
if(CMAKE_SCRIPT_MODE_FILE)
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/solver_taps.cmake)
  # -DSRC= -DWORK= -DSOLVE= -DSQLITE3=
  set(dir "${WORK}/daily-run")
  set(day 66)
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}/data")
  # A player at level 50 who has won the 1st and 2nd of March (days 60 and 61).
  set(info "")
  foreach(d RANGE 1 366)
    set(v 0)
    if(d EQUAL 60 OR d EQUAL 61)
      set(v 1)
    endif()
    if(d GREATER 1)
      string(APPEND info ",")
    endif()
    string(APPEND info "\"${d}\":${v}")
  endforeach()
  set(boxes "")
  foreach(m RANGE 1 12)
    if(m GREATER 1)
      string(APPEND boxes ",")
    endif()
    string(APPEND boxes "\"${m}\":[0,0,0,0]")
  endforeach()
  # Today's spins already refilled (the game runs at TZ=UTC0), so the daily wheel does not pop up.
  string(TIMESTAMP today "%d" UTC)
  string(REGEX REPLACE "^0" "" today "${today}")
  set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":100,\"CurrentLevel\":50,\"GuideId\":1,\"OpenSpTip\":true,\"SpinTimes\":3,\"SpinOpenDay\":${today},\"ChallengeInfo\":{${info}},\"ChallengeRewardInfo\":{${boxes}}}")
  execute_process(COMMAND "${SQLITE3}" "${dir}/data/prismora.db"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record}');"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "daily: cannot seed the record (${rc})")
  endif()

  file(READ "${SRC}/assets/tables/Daily.json" table)
  string(JSON count LENGTH "${table}")
  math(EXPR last "${count} - 1")
  set(row "")
  foreach(i RANGE ${last})
    string(JSON r GET "${table}" ${i})
    string(JSON id GET "${r}" Id)
    if(id EQUAL day)
      set(row "${r}")
      break()
    endif()
  endforeach()
  if(row STREQUAL "")
    message(FATAL_ERROR "daily: Daily.json has no level for day ${day}")
  endif()
  file(WRITE "${dir}/day.json" "${row}")
  execute_process(COMMAND "${SOLVE}" --json --daily "${dir}/day.json" OUTPUT_VARIABLE answer RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "daily: the level of day ${day} is not solvable here (${rc}): ${answer}")
  endif()
  # The board has one tube per column of the layout plus two empty ones.
  string(JSON layers GET "${row}" Rows)
  string(JSON first GET "${layers}" 0)
  string(JSON columns LENGTH "${first}")
  math(EXPR tubes "${columns} + 2")
  prismora_solver_taps("${answer}" ${tubes} taps)
  file(READ "${SRC}/tests/scripts/daily_round.txt" script)
  string(REPLACE "@DAILY_MOVES@\n" "${taps}" script "${script}")
  file(WRITE "${dir}/daily_round.txt" "${script}")
  return()
endif()

prismora_need(have sqlite3)
if(have)
  set(_d ${CMAKE_BINARY_DIR}/daily-run)
  add_test(NAME script_daily_prepare
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}
      -DSOLVE=$<TARGET_FILE:prismora-solve> -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/daily.cmake)
  set_tests_properties(script_daily_prepare PROPERTIES FIXTURES_SETUP daily_prepared)
  prismora_script_run(NAME script_daily_round DATA ${_d}/data SETTINGS ${_d}/settings.json
    SCRIPT ${_d}/daily_round.txt WORKDIR ${_d} ENV TZ=UTC0
    WRAP $<TARGET_FILE:prismora-timeserver> --date "Sat, 07 Mar 2026 12:00:00 GMT"
      --settings-out ${_d}/settings.json --
    PREPARED daily_prepared SETUP daily_shots)
  set(_p HomePanelNew/ScrollView/Content/1/Center/InfoPanel)
  add_test(NAME script_daily_page_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/daily_page.png ${_d}/daily_page.json
      "${_p}/DateRibbon/DateText=Mar.   2026" ${_p}/DateList/66/select ${_p}/DateList/66/today
      ${_p}/DateList/60/iconf ${_p}/DateList/67/iconh !${_p}/DateList/67/icon ${_p}/CliamBtn
      "${_p}/Goal/MineCount=2" !HomePanelNew/ScrollView/Content/1/Center/NoInternet)
  add_test(NAME script_daily_level_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/daily_level.png ${_d}/daily_level.json
      "GamePanel/Top/DailyDate/Day=7" "GamePanel/Top/DailyDate/Month=Mar." "GamePanel/Top/DailyDate/Year=2026")
  add_test(NAME script_daily_win_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/daily_win.png ${_d}/daily_win.json
      DailyWinPanel/Content/Bottom/ClaimBtn "DailyWinPanel/Content/CoinBtn/CoinCount=100")
  add_test(NAME script_daily_arrival_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/daily_arrival.png ${_d}/daily_arrival.json
      ${_p}/Goal/MoveIcon ${_p}/DateList/66/iconf !DailyWinPanel)
  add_test(NAME script_daily_boxes_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/daily_boxes.png ${_d}/daily_boxes.json
      "${_p}/Goal/MineCount=3" ${_p}/BoxsParent/box1/icon !${_p}/Goal/MoveIcon ${_p}/DateList/65/select)
  add_test(NAME script_daily_box_open_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/daily_box_open.png ${_d}/daily_box_open.json
      OpenBoxPanel/Content/rewardsObj/5 !OpenBoxPanel/Content/rewardsObj/6 OpenBoxPanel/Content/Continue)
  set_tests_properties(script_daily_page_check script_daily_level_check script_daily_win_check
    script_daily_arrival_check script_daily_boxes_check script_daily_box_open_check PROPERTIES
    WORKING_DIRECTORY ${_d} FIXTURES_REQUIRED daily_shots)
endif()
