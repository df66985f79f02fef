# The shipped content tables: prismora-content verify must pass on assets/tables, and broken
# copies (an unsolvable level, a colour count off by one, a duplicate id, a step limit below the
# optimum, a wrong product id, a tube finished before the first move, a MinSteps that is not the
# fewest moves or is missing, a MinStepsExact that calls a bound proven or the other way round)
# must fail with a message naming the fault.
if(NOT TARGET prismora-content)
  return()
endif()

set(_content_dir ${CMAKE_CURRENT_BINARY_DIR}/content)
file(MAKE_DIRECTORY ${_content_dir})

# Under the sanitizers the MinSteps of every record are not recomputed (an exact search of each
# board with the extra tube: far too slow there); the normal build checks them all, and
# content_broken_min_steps runs that code under the sanitizers too.
set(_verify_skip "")
if(PRISMORA_SANITIZE)
  set(_verify_skip --skip-min-steps)
endif()
add_test(NAME content_verify
  COMMAND $<TARGET_FILE:prismora-content> verify ${CMAKE_SOURCE_DIR}/assets/tables --threads 4 ${_verify_skip})
set_tests_properties(content_verify PROPERTIES TIMEOUT 600 PROCESSORS 4)

# Copies the tables into OUT, applies one change to TABLE row ROW (0-based) with string(JSON),
# runs verify and expects exit code 1 and MATCH in its output.
file(WRITE ${_content_dir}/broken.cmake [=[
file(REMOVE_RECURSE ${OUT})
file(COPY ${SRC}/ DESTINATION ${OUT})
file(READ ${OUT}/${TABLE}.json text)
if(KIND STREQUAL "unsolvable")
  # Four full tubes and no empty one: no move is possible.
  string(JSON text SET "${text}" ${ROW}
    [==[{"Id": 5, "BottleCount": 4, "BottleHeight": 4, "LevelType": 0,
       "Rows": [[0,1,2,3],[1,2,3,0],[2,3,0,1],[3,0,1,2]], "StepLimit": -1, "LevelDiff": 0, "MinSteps": 1, "MinStepsExact": 1}]==])
elseif(KIND STREQUAL "finished")
  # Tube 2 holds four of colour 2 at the start; the other two colours are mixed.
  string(JSON text SET "${text}" ${ROW}
    [==[{"Id": 6, "BottleCount": 5, "BottleHeight": 4, "LevelType": 0,
       "Rows": [[0,1,2],[0,1,2],[1,0,2],[1,0,2]], "StepLimit": -1, "LevelDiff": 0, "MinSteps": 1, "MinStepsExact": 1}]==])
elseif(KIND STREQUAL "finished_daily")
  # An even day (capacity 5): tube 2 holds five of colour 2 at the start.
  string(JSON text SET "${text}" ${ROW}
    [==[{"Id": 2, "LevelType": 0,
       "Rows": [[0,1,2],[1,0,2],[0,1,2],[1,0,2],[0,1,2]], "MinSteps": 1, "MinStepsExact": 1}]==])
elseif(KIND STREQUAL "colour")
  # Rows[0][0] becomes another colour of the same layer: one colour 5 balls, one 3.
  string(JSON first GET "${text}" ${ROW} Rows 0 0)
  string(JSON width LENGTH "${text}" ${ROW} Rows 0)
  math(EXPR last "${width} - 1")
  foreach(i RANGE 1 ${last})
    string(JSON other GET "${text}" ${ROW} Rows 0 ${i})
    if(NOT other EQUAL first)
      break()
    endif()
  endforeach()
  string(JSON text SET "${text}" ${ROW} Rows 0 0 ${other})
elseif(KIND STREQUAL "duplicate")
  math(EXPR before "${ROW} - 1")
  string(JSON prev GET "${text}" ${before} Id)
  string(JSON text SET "${text}" ${ROW} Id ${prev})
elseif(KIND STREQUAL "steplimit")
  string(JSON text SET "${text}" ${ROW} StepLimit 5)
elseif(KIND STREQUAL "minsteps")
  # One move fewer than the level can be won in.
  string(JSON least GET "${text}" ${ROW} MinSteps)
  math(EXPR least "${least} - 1")
  string(JSON text SET "${text}" ${ROW} MinSteps ${least})
elseif(KIND STREQUAL "minsteps_exact")
  # A proven minimum marked as a bound only (or the other way round).
  string(JSON exact GET "${text}" ${ROW} MinStepsExact)
  math(EXPR exact "1 - ${exact}")
  string(JSON text SET "${text}" ${ROW} MinStepsExact ${exact})
elseif(KIND STREQUAL "nominsteps")
  string(JSON text REMOVE "${text}" ${ROW} MinSteps)
elseif(KIND STREQUAL "product")
  string(JSON text SET "${text}" ${ROW} ProductId "\"mega\"")
endif()
file(WRITE ${OUT}/${TABLE}.json "${text}")
execute_process(COMMAND ${TOOL} verify ${OUT} --threads 2 ${SKIP}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "exit code ${rc}, expected 1\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT "${out}${err}" MATCHES "${MATCH}")
  message(FATAL_ERROR "output does not name the fault '${MATCH}'\nstdout: ${out}\nstderr: ${err}")
endif()
]=])

# The MinSteps cases check that member; the others leave its recomputation out (it is the costly
# part of a verify and content_verify covers it).
function(prismora_content_broken name table row kind match)
  set(skip "-DSKIP=--skip-min-steps")
  if(kind MATCHES "minsteps")
    set(skip "")
  endif()
  add_test(NAME content_broken_${name}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:prismora-content> ${skip}
            -DSRC=${CMAKE_SOURCE_DIR}/assets/tables -DOUT=${_content_dir}/${name}
            -DTABLE=${table} -DROW=${row} -DKIND=${kind} "-DMATCH=${match}"
            -P ${_content_dir}/broken.cmake)
  # The MinSteps case solves every board of its table once more (several minutes under the
  # sanitizers).
  set_tests_properties(content_broken_${name} PROPERTIES TIMEOUT 600 PROCESSORS 2)
endfunction()

prismora_content_broken(unsolvable Level 4 unsolvable
  "FAULT: Level.json: row 5 \\(Id 5\\): unsolvable: ")
prismora_content_broken(colour_count Level_A 6 colour
  "FAULT: Level_A.json: row 7 \\(Id 7\\): colour [0-9]+ has [35] balls, expected 4")
prismora_content_broken(duplicate_id Level_B 9 duplicate
  "FAULT: Level_B.json: duplicate Id 9 \\(rows 9 and 10\\)")
prismora_content_broken(step_limit SpecialLevel 3 steplimit
  "FAULT: SpecialLevel.json: row 4 \\(Id 25\\): cannot be won within its StepLimit 5")
prismora_content_broken(finished_tube Level 5 finished
  "FAULT: Level.json: row 6 \\(Id 6\\): starts with a finished tube 2 ")
prismora_content_broken(finished_tube_daily Daily 1 finished_daily
  "FAULT: Daily.json: row 2 \\(Id 2\\): starts with a finished tube 2 \\(5 balls of colour 2\\)")
prismora_content_broken(min_steps Level 40 minsteps
  "FAULT: Level.json: row 41 \\(Id 41\\): MinSteps [0-9]+, but the fewest moves are [0-9]+")
prismora_content_broken(min_steps_exact Level_B 40 minsteps_exact
  "FAULT: Level_B.json: row 41 \\(Id 41\\): MinStepsExact [01], but MinSteps [0-9]+ is")
prismora_content_broken(no_min_steps Level 2 nominsteps
  "FAULT: Level.json: row 3 \\(Id 3\\): has no MinSteps")
prismora_content_broken(product_id Shop 1 product
  "FAULT: Shop.json: row 2 \\(Id 2\\): ProductId 'mega', the purchase delivery expects 'mega_pack'")
