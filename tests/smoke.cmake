# The real program in a real (virtual) window, driven by a script, from a new player's record: the
# smoke run that keeps the window path (SDL video, input, presenting frames) honest. The other
# script checks run headless.
set(SMOKE_DATA ${CMAKE_BINARY_DIR}/smoke-data)
add_test(NAME window_smoke_game_prepare COMMAND ${CMAKE_COMMAND} -E rm -rf ${SMOKE_DATA})
set_tests_properties(window_smoke_game_prepare PROPERTIES FIXTURES_SETUP game_smoke_prepared)
prismora_script_run(NAME window_smoke_game REAL_WINDOW DATA ${SMOKE_DATA} TIMEOUT 120
  SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scripts/game_smoke.txt
  PREPARED game_smoke_prepared SETUP game_smoke)
if(TEST window_smoke_game)
  add_test(NAME window_smoke_game_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> game_smoke.png game_smoke.json
      GamePanel/Center/AreaCenter/0 GuideUIPanel/Mask)
  set_tests_properties(window_smoke_game_check PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    FIXTURES_REQUIRED game_smoke LABELS window)
endif()
add_test(NAME cli_rejects_unknown_flag COMMAND $<TARGET_FILE:prismora> --frobnicate)
set_tests_properties(cli_rejects_unknown_flag PROPERTIES WILL_FAIL TRUE)

# Typing into a text field from a script: the developer strip's level number.
set(TYPE_DATA ${CMAKE_BINARY_DIR}/type-data)
add_test(NAME script_type_level_prepare COMMAND ${CMAKE_COMMAND} -E rm -rf ${TYPE_DATA})
set_tests_properties(script_type_level_prepare PROPERTIES FIXTURES_SETUP type_level_prepared)
prismora_script_run(NAME script_type_level DATA ${TYPE_DATA} ARGS --debug TIMEOUT 120
  SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scripts/dev_type_level.txt
  PREPARED type_level_prepared SETUP type_level)
add_test(NAME script_type_level_check
  COMMAND $<TARGET_FILE:prismora-smokecheck> dev_type_level.png dev_type_level.json
    "GamePanel/Top/LevelBg/LevelText=LEVEL 7")
set_tests_properties(script_type_level_check PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  FIXTURES_REQUIRED type_level)
