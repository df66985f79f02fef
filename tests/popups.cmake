# Every popup of the win flow, the prop dialogs and the special-level dialogs at five sizes:
# buttons and texts inside the canvas, no button over another button, nothing over the level
# screen's top bar (tests/popups/popup_check.cpp). Headless, except the landscape size, which runs
# in a real (virtual) window as well. Screenshots land in build/popup-shots.
add_executable(prismora-popupcheck ${CMAKE_CURRENT_SOURCE_DIR}/popups/popup_check.cpp)
target_link_libraries(prismora-popupcheck PRIVATE prismora_game)
target_compile_definitions(prismora-popupcheck PRIVATE PRISMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
foreach(size 540x960 720x1280 1080x1920 1536x2048 1920x1080)
  add_test(NAME script_popups_${size}
    COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy
      $<TARGET_FILE:prismora-popupcheck> --headless --window ${size} --shots ${CMAKE_BINARY_DIR}/popup-shots)
  set_tests_properties(script_popups_${size} PROPERTIES TIMEOUT 120)
endforeach()
prismora_need(have xvfb-run)
if(have)
  add_test(NAME window_popups_1920x1080
    COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy
      ${have_xvfb_run} -a -s "-screen 0 2048x2100x24"
      $<TARGET_FILE:prismora-popupcheck> --window 1920x1080 --shots ${CMAKE_BINARY_DIR}/popup-shots/window)
  set_tests_properties(window_popups_1920x1080 PROPERTIES TIMEOUT 120 LABELS window RESOURCE_LOCK window)
endif()
