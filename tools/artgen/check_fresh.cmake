# Regenerates the art and sounds into WORK and compares every file byte for byte with the
# committed copy under SRC. Fails naming every file that differs, is missing, or is stale
# (committed but no longer generated).
#   cmake -DARTGEN=... -DSOUNDGEN=... -DSRC=<repo> -DWORK=<scratch dir> -P check_fresh.cmake
foreach(v ARTGEN SOUNDGEN SRC WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "check_fresh: ${v} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/docs")
execute_process(COMMAND "${ARTGEN}" "${WORK}/assets" --doc "${WORK}/docs/ASSETS.md"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_fresh: prismora-artgen failed (${rc})")
endif()
execute_process(COMMAND "${SOUNDGEN}" "${WORK}/assets" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_fresh: prismora-soundgen failed (${rc})")
endif()

file(GLOB_RECURSE generated RELATIVE "${WORK}"
  "${WORK}/assets/sprites/*" "${WORK}/assets/sounds/*" "${WORK}/assets/layouts/*")
list(APPEND generated docs/ASSETS.md)
file(GLOB_RECURSE committed RELATIVE "${SRC}"
  "${SRC}/assets/sprites/*" "${SRC}/assets/sounds/*.wav" "${SRC}/assets/layouts/GameTube_*.json")

set(bad "")
foreach(f ${generated})
  if(NOT EXISTS "${SRC}/${f}")
    list(APPEND bad "missing: ${f}")
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${f}" "${SRC}/${f}"
                    RESULT_VARIABLE same OUTPUT_QUIET ERROR_QUIET)
    if(NOT same EQUAL 0)
      list(APPEND bad "differs: ${f}")
    endif()
  endif()
endforeach()
foreach(f ${committed})
  if(NOT EXISTS "${WORK}/${f}")
    list(APPEND bad "stale (not generated any more): ${f}")
  endif()
endforeach()

list(LENGTH bad n)
if(n GREATER 0)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "Generated assets are out of date (run: cmake --build build --target art):\n  ${text}")
endif()
list(LENGTH generated total)
message(STATUS "assets up to date: ${total} files")
