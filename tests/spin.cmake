# The lucky wheel, the shop and the no-ads offer, headless, with the simulated
# native layer: a seeded player at level 12 on a new day; the wheel pops up, a coin turn and an
# advert turn run, the shop sells a bundle with its coin flight and the no-ads offer, after which
# no no-ads button and no banner are left. The wheel is also shot at 1080x1920 and 1920x1080.
#
# This file has two roles: included by tests/CMakeLists.txt it adds the tests; run with
# `cmake -P` it prepares a run (a data dir with the seeded record and settings, the scripts).
if(CMAKE_SCRIPT_MODE_FILE)
  # -DSRC= -DWORK= -DSQLITE3=
  set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":500,\"CurrentLevel\":12,\"GuideId\":1,\"OpenSpTip\":true,\"SpinTimes\":0,\"SpinOpenDay\":0}")
  foreach(run spin spin-1080x1920 spin-1920x1080)
    file(REMOVE_RECURSE "${WORK}/${run}-data")
    file(MAKE_DIRECTORY "${WORK}/${run}-data")
    execute_process(COMMAND "${SQLITE3}" "${WORK}/${run}-data/prismora.db"
      "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record}');"
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "spin: cannot seed the record (${rc})")
    endif()
    file(WRITE "${WORK}/${run}-data/settings.json" "{\"nativeLayer\": \"simulated\"}\n")
  endforeach()
  file(READ "${SRC}/tests/scripts/spin_sizes.txt" sizes)
  foreach(size 1080x1920 1920x1080)
    string(REPLACE "SIZE" "${size}" script "${sizes}")
    file(WRITE "${WORK}/spin_sizes_${size}.txt" "${script}")
  endforeach()
  return()
endif()

prismora_need(have sqlite3)
if(have)
  add_test(NAME script_spin_prepare
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR} -DSQLITE3=${have_sqlite3}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/spin.cmake)
  set_tests_properties(script_spin_prepare PROPERTIES FIXTURES_SETUP spin_prepared)
  prismora_script_run(NAME script_spin_flow DATA ${CMAKE_BINARY_DIR}/spin-data
    SCRIPT ${CMAKE_SOURCE_DIR}/tests/scripts/spin_shop_flow.txt PREPARED spin_prepared SETUP spin_shots)
  foreach(size 1080x1920 1920x1080)
    prismora_script_run(NAME script_spin_${size} DATA ${CMAKE_BINARY_DIR}/spin-${size}-data SIZE ${size}
      SCRIPT ${CMAKE_BINARY_DIR}/spin_sizes_${size}.txt PREPARED spin_prepared SETUP spin_shots)
    add_test(NAME script_spin_${size}_check
      COMMAND $<TARGET_FILE:prismora-smokecheck> spin_reward_${size}.png spin_reward_${size}.json
        SpinPanel/Reward/Dialog/Receive SpinPanel/Reward/Dialog/Holder/pos/Icon)
    set_tests_properties(script_spin_${size}_check PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      FIXTURES_REQUIRED spin_shots)
  endforeach()
  set(home HomePanelNew/ScrollView/Content/2/Center/Side)
  add_test(NAME script_spin_popup_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> spin_popup.png spin_popup.json
      SpinPanel/Content/SpinCoinBtn SpinPanel/Content/SpinADBtn SpinPanel/Content/Attempts/Count=3
      SpinPanel/Content/Wheel/Circle/Slot8/Icon/Num=BONUS !SpinPanel/Reward)
  add_test(NAME script_spin_mid_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> spin_mid.png spin_mid.json
      SpinPanel/Content/Wheel/Circle SpinPanel/Content/Attempts/Count=2 !SpinPanel/Reward)
  add_test(NAME script_spin_reward_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> spin_reward.png spin_reward.json
      SpinPanel/Reward/Dialog/Receive SpinPanel/Reward/Dialog/Holder/pos/Icon)
  add_test(NAME script_spin_advert_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> spin_advert.png spin_advert.json
      SimulatedAdvert !SpinPanel/Reward)
  add_test(NAME script_spin_ad_reward_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> spin_ad_reward.png spin_ad_reward.json
      SpinPanel/Reward/Dialog/Receive SpinPanel/Content/Attempts/Count=1 !SimulatedAdvert)
  add_test(NAME script_spin_shop_flight_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> shop_flight.png shop_flight.json
      MovePanel ShopPanel/Dialog/CoinBtn ShopPanel/Dialog/Content/4)
  add_test(NAME script_spin_shop_noads_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> shop_noads.png shop_noads.json
      ShopPanel/Dialog/Content/2 !ShopPanel/Dialog/Content/4)
  add_test(NAME script_spin_home_noads_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> home_noads.png home_noads.json
      ${home}/ShopBtn ${home}/SpinBtn !${home}/NoADSBtn !SimulatedBanner !ShopPanel)
  set_tests_properties(script_spin_popup_check script_spin_mid_check script_spin_reward_check
    script_spin_advert_check script_spin_ad_reward_check script_spin_shop_flight_check
    script_spin_shop_noads_check script_spin_home_noads_check PROPERTIES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} FIXTURES_REQUIRED spin_shots)
endif()
