# The real program in a real (virtual) window, driven by a script, from a new player's record.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  set(SMOKE_DATA ${CMAKE_BINARY_DIR}/smoke-data)
  add_test(NAME window_smoke_game
    COMMAND sh -c "rm -rf '${SMOKE_DATA}' && SDL_AUDIODRIVER=dummy '${XVFB_RUN}' -a -s '-screen 0 1280x1024x24' \
'$<TARGET_FILE:prismora>' --data-dir '${SMOKE_DATA}' --window 540x960 \
--script '${CMAKE_CURRENT_SOURCE_DIR}/scripts/game_smoke.txt'")
  set_tests_properties(window_smoke_game PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TIMEOUT 120
    FIXTURES_SETUP game_smoke RESOURCE_LOCK smoke_data)
  add_test(NAME window_smoke_game_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> game_smoke.png game_smoke.json
      GamePanel/Center/AreaCenter/0 GuideUIPanel/Mask)
  set_tests_properties(window_smoke_game_check PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    FIXTURES_REQUIRED game_smoke)
endif()
add_test(NAME cli_rejects_unknown_flag COMMAND $<TARGET_FILE:prismora> --frobnicate)
set_tests_properties(cli_rejects_unknown_flag PROPERTIES WILL_FAIL TRUE)

# Typing into a text field from a script: the developer strip's level number.
if(XVFB_RUN)
  set(TYPE_DATA ${CMAKE_BINARY_DIR}/type-data)
  add_test(NAME window_type_level
    COMMAND sh -c "rm -rf '${TYPE_DATA}' && SDL_AUDIODRIVER=dummy '${XVFB_RUN}' -a -s '-screen 0 1280x1024x24' \
'$<TARGET_FILE:prismora>' --debug --data-dir '${TYPE_DATA}' --window 540x960 \
--script '${CMAKE_CURRENT_SOURCE_DIR}/scripts/dev_type_level.txt'")
  set_tests_properties(window_type_level PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TIMEOUT 120
    FIXTURES_SETUP type_level)
  add_test(NAME window_type_level_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> dev_type_level.png dev_type_level.json
      "GamePanel/Top/LevelBg/LevelText=LEVEL 7")
  set_tests_properties(window_type_level_check PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    FIXTURES_REQUIRED type_level)
endif()
