# How the suite declares its whole-program checks (included by tests/CMakeLists.txt).
#
# prismora_need(VAR tool...): finds each program (VAR_<tool> holds its path) and sets VAR to TRUE
# when all were found. A missing tool skips the checks that need it on a developer's machine (with
# a note at configure time); under CI (the CI environment variable true) it adds a failing test
# `tool_missing_<tool>` instead, so a machine that lost a package cannot pass by running less.
#
# prismora_script_run(NAME SCRIPT file [DATA dir] [ASSETS dir] [SETTINGS file] [SIZE WxH]
#     [ARGS arg...] [ENV VAR=VALUE...] [WRAP command...] [WORKDIR dir] [TIMEOUT s]
#     [REAL_WINDOW] [SCREEN WxHxD] [PREPARED fixture] [SETUP fixture])
#   One scripted run of build/prismora. It runs headless (screenshots come from the software
#   renderer, the clock is exactly 1/60 s a frame either way), which is what almost every check
#   needs; REAL_WINDOW runs it in a virtual X window instead (xvfb-run -a), for the few smoke runs
#   that prove the window path still works. Window runs carry the label `window` and share the
#   RESOURCE_LOCK `window`, so they never compete with each other for the machine; label the
#   checks of a window run `window` too, so a label filter keeps run and checks together.
#   WRAP puts a program in front of the game (a server that starts, runs the game, and checks
#   afterwards). PREPARED: the fixture that set the run up; SETUP: the fixture its checks require.
include_guard(GLOBAL)

# CI: the CI environment variable set to true (or 1) when CMake configured the build.
if("$ENV{CI}" STREQUAL "true" OR "$ENV{CI}" STREQUAL "1")
  set(PRISMORA_CI TRUE)
else()
  set(PRISMORA_CI FALSE)
endif()

# prismora_missing(tool): what a missing tool does (see prismora_need); also for tools found
# another way (cairo through pkg-config).
function(prismora_missing tool)
  string(MAKE_C_IDENTIFIER "${tool}" id)
  if(PRISMORA_CI)
    if(NOT TEST tool_missing_${id})
      # Fails: the message is printed and WILL_FAIL turns its success into a failure.
      add_test(NAME tool_missing_${id} COMMAND ${CMAKE_COMMAND} -E echo
        "${tool} is not installed: the checks that need it cannot run (scripts/setup installs it)")
      set_tests_properties(tool_missing_${id} PROPERTIES WILL_FAIL TRUE)
      message(WARNING "${tool} is not installed: the checks that need it fail (scripts/setup installs it)")
    endif()
  else()
    message(STATUS "${tool} not found: the checks that need it are skipped")
  endif()
endfunction()

function(prismora_need var)
  set(all TRUE)
  foreach(tool ${ARGN})
    string(MAKE_C_IDENTIFIER "${tool}" id)
    find_program(PRISMORA_TOOL_${id} ${tool})
    set(${var}_${id} ${PRISMORA_TOOL_${id}} PARENT_SCOPE)
    if(NOT PRISMORA_TOOL_${id})
      set(all FALSE)
      prismora_missing(${tool})
    endif()
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

function(prismora_script_run)
  cmake_parse_arguments(PARSE_ARGV 0 R "REAL_WINDOW"
    "NAME;SCRIPT;DATA;ASSETS;SETTINGS;SIZE;WORKDIR;TIMEOUT;SCREEN;PREPARED;SETUP"
    "ARGS;ENV;WRAP")
  if(NOT R_SIZE)
    set(R_SIZE 540x960)
  endif()
  if(NOT R_TIMEOUT)
    set(R_TIMEOUT 300)
  endif()
  if(NOT R_WORKDIR)
    set(R_WORKDIR ${CMAKE_BINARY_DIR})
  endif()
  if(NOT R_SCREEN)
    set(R_SCREEN 1280x1024x24)
  endif()
  set(game $<TARGET_FILE:prismora>)
  if(R_DATA)
    list(APPEND game --data-dir ${R_DATA})
  endif()
  if(R_ASSETS)
    list(APPEND game --assets ${R_ASSETS})
  endif()
  if(R_SETTINGS)
    list(APPEND game --settings ${R_SETTINGS})
  endif()
  list(APPEND game ${R_ARGS} --window ${R_SIZE} --script ${R_SCRIPT})
  if(R_REAL_WINDOW)
    prismora_need(have xvfb-run)
    if(NOT have)
      return()
    endif()
    set(game ${have_xvfb_run} -a -s "-screen 0 ${R_SCREEN}" ${game})
  else()
    set(game ${game} --headless)
  endif()
  add_test(NAME ${R_NAME}
    COMMAND ${R_WRAP} ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy ${R_ENV} ${game})
  set_tests_properties(${R_NAME} PROPERTIES WORKING_DIRECTORY ${R_WORKDIR} TIMEOUT ${R_TIMEOUT})
  if(R_PREPARED)
    set_tests_properties(${R_NAME} PROPERTIES FIXTURES_REQUIRED ${R_PREPARED})
  endif()
  if(R_SETUP)
    set_tests_properties(${R_NAME} PROPERTIES FIXTURES_SETUP ${R_SETUP})
  endif()
  if(R_REAL_WINDOW)
    set_tests_properties(${R_NAME} PROPERTIES LABELS window RESOURCE_LOCK window)
  endif()
endfunction()
