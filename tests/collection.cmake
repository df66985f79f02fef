# The collection page, headless, inside the home screen: coin and advert
# unlocks with the fallback native layer, then a level whose board is checked, through the dump's
# sprite fields, to wear the chosen theme, ball set, tube set and background; an advert unlock
# with the simulated native layer that completes only when its advert has played.
#
# This file has two roles: included by tests/CMakeLists.txt it adds the tests; run with
# `cmake -P` it prepares the two runs (fresh data dirs with a seeded record).
if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED DUMP)
    # -DDUMP= -DNODE= -DX= [-DNODE2= -DBELOW=]: NODE sits at x X; NODE2's y is above BELOW (scrolled).
    file(READ "${DUMP}" dump)
    string(REGEX MATCH "\"path\": \"${NODE}\",[^}]*\"x\": (-?[0-9.]+)" found "${dump}")
    if(NOT found)
      message(FATAL_ERROR "collection: ${DUMP} has no node ${NODE}")
    endif()
    if(NOT CMAKE_MATCH_1 EQUAL X)
      message(FATAL_ERROR "collection: ${NODE} is at x ${CMAKE_MATCH_1} in ${DUMP}, not ${X}")
    endif()
    if(DEFINED NODE2)
      string(REGEX MATCH "\"path\": \"${NODE2}\",[^}]*\"y\": (-?[0-9.]+)" found "${dump}")
      if(NOT found OR NOT CMAKE_MATCH_1 LESS BELOW)
        message(FATAL_ERROR "collection: ${NODE2} is at y ${CMAKE_MATCH_1} in ${DUMP}, not above ${BELOW}")
      endif()
    endif()
    return()
  endif()
  # -DWORK= -DSQLITE3=
  # A player at level 40 with 800 coins who owns only the default items.
  # Today's spins already refilled, so the daily wheel does not pop up over the home screen.
  string(TIMESTAMP today "%d")
  string(REGEX REPLACE "^0" "" today "${today}")
  set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":800,\"CurrentLevel\":40,\"GuideId\":1,\"OpenSpTip\":true,\"SpinTimes\":3,\"SpinOpenDay\":${today}}")
  foreach(run collection-data collection-sim-data)
    file(REMOVE_RECURSE "${WORK}/${run}")
    file(MAKE_DIRECTORY "${WORK}/${run}")
    execute_process(COMMAND "${SQLITE3}" "${WORK}/${run}/prismora.db"
      "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record}');"
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "collection: cannot seed the record in ${run} (${rc})")
    endif()
  endforeach()
  file(WRITE "${WORK}/collection-sim-data/settings.json" "{\"nativeLayer\": \"simulated\"}\n")
  return()
endif()

prismora_need(have sqlite3)
if(have)
  set(grid HomePanelNew/ScrollView/Content/3/BG/Center/Bg/ScrollView/Content)
  add_test(NAME script_collection_prepare
    COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_BINARY_DIR} -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/collection.cmake)
  set_tests_properties(script_collection_prepare PROPERTIES FIXTURES_SETUP collection_prepared)
  prismora_script_run(NAME script_collection_flow DATA ${CMAKE_BINARY_DIR}/collection-data TIMEOUT 120
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scripts/collection_flow.txt
    PREPARED collection_prepared SETUP collection_shots)
  prismora_script_run(NAME script_collection_simulated DATA ${CMAKE_BINARY_DIR}/collection-sim-data TIMEOUT 120
    SETTINGS ${CMAKE_BINARY_DIR}/collection-sim-data/settings.json
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scripts/collection_simulated.txt
    PREPARED collection_prepared SETUP collection_shots)

  add_test(NAME script_collection_themes_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> collection_themes.png collection_themes.json
      ${grid}/0/mSelect ${grid}/1/CoinButton ${grid}/1/CoinButton/CoinNeed=300 ${grid}/2/ADButton
      ${grid}/3/mLockLevel=Lv.50 ${grid}/0/IconHolder/mIcon@ShowIcon/GameTheme_1
      HomePanelNew/ScrollView/Content/3/BG/Top/CoinBtn/CoinCount=800)
  # A coin unlock asks first, with the price; nothing is spent before "Buy".
  add_test(NAME script_collection_confirm_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> collection_confirm.png collection_confirm.json
      CollectionBuyPanel/Content/BuyBtn/Price=300 CollectionBuyPanel/Content/CancelBtn
      HomePanelNew/ScrollView/Content/3/BG/Top/CoinBtn/CoinCount=800)
  add_test(NAME script_collection_themes_got_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> collection_themes_got.png collection_themes_got.json
      ${grid}/2/mSelect !${grid}/1/mSelect !${grid}/1/mLock !${grid}/2/mLock !${grid}/0/mSelect
      HomePanelNew/ScrollView/Content/3/BG/Top/CoinBtn/CoinCount=500)
  add_test(NAME script_collection_balls_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> collection_balls.png collection_balls.json
      ${grid}/3/mSelect !${grid}/3/mLock ${grid}/3/IconHolder/mIcon@ShowIcon/GameBall_4)
  add_test(NAME script_collection_tubes_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> collection_tubes.png collection_tubes.json
      ${grid}/2/mSelect ${grid}/4/mLockLevel=Lv.60
      HomePanelNew/ScrollView/Content/3/BG/Top/CoinBtn/CoinCount=0)
  add_test(NAME script_collection_shop_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> collection_tubes.png collection_shop.json
      ShopPanel ${grid}/3/mLock)
  add_test(NAME script_collection_backgrounds_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> collection_backgrounds.png collection_backgrounds.json
      ${grid}/1/mSelect !${grid}/1/mLock !ShopPanel)
  add_test(NAME script_collection_board_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> collection_board.png collection_board.json
      GamePanel/BG@BG/GameBG_2 GamePanel/ThemeBG@Theme/GameTheme_3
      GamePanel/Center/*/*/mPosObj/*/*/ballColor@gameballs_4/*
      GamePanel/Center/*/*/TubeBG/*@GameTube_3/*)
  add_test(NAME script_collection_simulated_check
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR} sh -c
      "$<TARGET_FILE:prismora-smokecheck> collection_sim_advert.png collection_sim_advert.json SimulatedAdvert ${grid}/3/mLock !${grid}/3/mSelect && $<TARGET_FILE:prismora-smokecheck> collection_sim_done.png collection_sim_done.json ${grid}/3/mSelect !${grid}/3/mLock !SimulatedAdvert")
  # The horizontal drag turned to the ranking page; the vertical one scrolled the grid (its first
  # card rose from 484 units below the page's top) and left the collection page in place.
  add_test(NAME script_collection_drag_check
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR} sh -c
      "${CMAKE_COMMAND} -DDUMP=collection_hdrag.json -DNODE=HomePanelNew/ScrollView/Content/4 -DX=0 -P ${CMAKE_CURRENT_SOURCE_DIR}/collection.cmake && ${CMAKE_COMMAND} -DDUMP=collection_vdrag.json -DNODE=HomePanelNew/ScrollView/Content/3 -DX=0 -DNODE2=${grid}/0 -DBELOW=200 -P ${CMAKE_CURRENT_SOURCE_DIR}/collection.cmake")
  set_tests_properties(script_collection_drag_check script_collection_themes_check script_collection_confirm_check
    script_collection_themes_got_check
    script_collection_balls_check script_collection_tubes_check script_collection_shop_check
    script_collection_backgrounds_check script_collection_board_check script_collection_simulated_check
    PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} FIXTURES_REQUIRED collection_shots)
endif()
