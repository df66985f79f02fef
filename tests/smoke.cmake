# The real program in a real (virtual) window, driven by a script.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME window_smoke_demo
    COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy
      ${XVFB_RUN} -a -s "-screen 0 1280x1024x24"
      $<TARGET_FILE:prismora> --data-dir ${CMAKE_BINARY_DIR}/smoke-data --window 540x960
      --script ${CMAKE_CURRENT_SOURCE_DIR}/scripts/demo_smoke.txt)
  set_tests_properties(window_smoke_demo PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TIMEOUT 120)
  add_test(NAME window_smoke_demo_check
    COMMAND $<TARGET_FILE:prismora-smokecheck> demo_smoke.png demo_smoke.json DemoPopup/Dialog)
  set_tests_properties(window_smoke_demo_check PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS window_smoke_demo FIXTURES_REQUIRED demo_smoke)
  set_tests_properties(window_smoke_demo PROPERTIES FIXTURES_SETUP demo_smoke)
endif()
add_test(NAME cli_rejects_unknown_flag COMMAND $<TARGET_FILE:prismora> --frobnicate)
set_tests_properties(cli_rejects_unknown_flag PROPERTIES WILL_FAIL TRUE)
