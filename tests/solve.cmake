# prismora-solve exit codes and output: 0 solvable, 1 unsolvable, 2 malformed, as the tool's
# header says. The level files are written into the build tree at configure time.
if(NOT TARGET prismora-solve)
  return()
endif()

set(_solve_dir ${CMAKE_CURRENT_BINARY_DIR}/solve)
file(MAKE_DIRECTORY ${_solve_dir})

# Runs the tool and checks its exit code and (optionally) a pattern in stdout+stderr.
file(WRITE ${_solve_dir}/check.cmake [=[
string(REPLACE "|" ";" _args "${ARGS}")
execute_process(COMMAND ${SOLVE} ${_args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL EXPECT)
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT}\nstdout: ${out}\nstderr: ${err}")
endif()
if(DEFINED MATCH AND NOT "${out}${err}" MATCHES "${MATCH}")
  message(FATAL_ERROR "output does not match '${MATCH}'\nstdout: ${out}\nstderr: ${err}")
endif()
]=])

file(WRITE ${_solve_dir}/solvable.json
  [=[{"Id": 3, "BottleCount": 4, "BottleHeight": 4, "LevelType": 0,
      "Rows": [[0,1],[1,0],[0,1],[1,0]], "StepLimit": -1, "LevelDiff": 0}]=])
file(WRITE ${_solve_dir}/hidden_array.json
  [=[[{"Id": 40, "BottleCount": 5, "LevelType": 1, "Rows": [[0,1,2],[2,0,1],[1,2,0],[0,1,2]]}]]=])
file(WRITE ${_solve_dir}/daily.json [=[{"Id": 5, "LevelType": 1, "Rows": [[0,1],[1,0],[0,1],[1,0]]}]=])
file(WRITE ${_solve_dir}/unsolvable.json [=[{"Id": 9, "BottleCount": 2, "Rows": [[0,1],[1,0],[0,1],[1,0]]}]=])
file(WRITE ${_solve_dir}/steplimit.json
  [=[{"Id": 10, "BottleCount": 4, "BottleHeight": 5, "StepLimit": 2,
      "Rows": [[0,1],[1,0],[0,1],[1,0],[0,1]]}]=])
file(WRITE ${_solve_dir}/colour_count.json
  [=[{"Id": 11, "BottleCount": 4, "Rows": [[0,3],[0,3],[0,3],[0,3,3]]}]=])
file(WRITE ${_solve_dir}/not_json.json "{\"Id\": 1, \"Rows\": [[0,")

function(prismora_solve_test name expect match)
  add_test(NAME solve_${name}
    COMMAND ${CMAKE_COMMAND} -DSOLVE=$<TARGET_FILE:prismora-solve> "-DARGS=${ARGN}"
            -DEXPECT=${expect} "-DMATCH=${match}" -P ${_solve_dir}/check.cmake)
endfunction()

string(REPLACE ";" "|" _j "--json;${_solve_dir}/solvable.json")
prismora_solve_test(solvable 0 "solvable: yes.*fewest moves: [0-9]+.*moves: [0-9]+>[0-9]+" ${_solve_dir}/solvable.json)
prismora_solve_test(json 0 "^{\"solvable\": true, \"moves\": \\[\\[[0-9]+, [0-9]+\\](, \\[[0-9]+, [0-9]+\\])*\\]}\n$" ${_j})
string(REPLACE ";" "|" _f "--fast;${_solve_dir}/hidden_array.json")
prismora_solve_test(fast_hidden_array 0 "hidden balls.*solvable: yes" ${_f})
prismora_solve_test(daily_mystery 0 "daily level 5.*mystery balls.*fewest moves" ${_solve_dir}/daily.json)
prismora_solve_test(unsolvable 1 "unsolvable: no sequence of moves" ${_solve_dir}/unsolvable.json)
string(REPLACE ";" "|" _uj "--json;${_solve_dir}/unsolvable.json")
prismora_solve_test(unsolvable_json 1 "{\"solvable\": false, \"moves\": \\[\\]}" ${_uj})
prismora_solve_test(step_limit 1 "unsolvable: the fewest moves is [0-9]+, more than the StepLimit 2" ${_solve_dir}/steplimit.json)
prismora_solve_test(malformed_colour_count 2 "malformed: .*colour 3 has 5 balls, expected 4" ${_solve_dir}/colour_count.json)
prismora_solve_test(malformed_json 2 "malformed: .*not valid JSON" ${_solve_dir}/not_json.json)
prismora_solve_test(missing_file 2 "cannot read" ${_solve_dir}/no_such_file.json)
string(REPLACE ";" "|" _bad "--frobnicate;${_solve_dir}/solvable.json")
prismora_solve_test(bad_option 2 "unknown option --frobnicate" ${_bad})

# --from: solve from the position after a list of moves; a move that is not allowed is named.
string(REPLACE ";" "|" _from "--from;0>2,1>3;${_solve_dir}/solvable.json")
prismora_solve_test(from_moves 0 "from the position after 0>2,1>3:.*solvable: yes.*moves: [0-9]+>[0-9]+" ${_from})
string(REPLACE ";" "|" _from_bad "--from;0>2,2>2;${_solve_dir}/solvable.json")
prismora_solve_test(from_bad_move 2 "move 2 \\(2>2\\) is not allowed" ${_from_bad})
string(REPLACE ";" "|" _from_text "--from;0-2;${_solve_dir}/solvable.json")
prismora_solve_test(from_bad_text 2 "malformed: --from: " ${_from_text})
# Moves played count against a special level's StepLimit (2 here: one move played, one left).
string(REPLACE ";" "|" _from_sl "--from;0>2;${_solve_dir}/steplimit.json")
prismora_solve_test(from_step_limit 1 "unsolvable" ${_from_sl})

# --code: a level code instead of a record file (docs/LEVEL_CODES.md); a code that cannot be
# read is malformed, named by the reader's message.
prismora_solve_test(code_solvable 0 "code 14HR-PA00-3: 4 tubes, height 4.*solvable: yes.*fewest moves: [0-9]+" --code|14HR-PA00-3)
prismora_solve_test(code_json_typed 0 "^{\"solvable\": true, \"moves\": \\[\\[[0-9]+, [0-9]+\\]" --json|--code|14hr-pao0-3)
prismora_solve_test(code_unsolvable 1 "unsolvable: no sequence of moves" --code|149R-PA2)
prismora_solve_test(code_typo 2 "malformed: code: That code has a typo" --code|14HR-PA00-4)
prismora_solve_test(code_and_file 2 "either --code or a FILE" --code|14HR-PA00-3|${_solve_dir}/solvable.json)
prismora_solve_test(code_missing 2 "--code needs a code" --code)
