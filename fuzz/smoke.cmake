# One short fuzz run (cmake -P): the seeds, then RUNS mutated inputs from a fixed seed. New
# inputs go to a scratch folder, never into the seed corpus of the source tree.
set(dir "${WORK}/${NAME}")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}/new")
execute_process(COMMAND "${TARGET}" -runs=${RUNS} -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048
    "-artifact_prefix=${dir}/" "${dir}/new" "${CORPUS}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzz ${NAME}: exit ${rc}\n${err}")
endif()
string(REGEX MATCH "Done [0-9]+ runs[^\n]*" done "${err}")
message(STATUS "fuzz ${NAME}: ${done}")
file(REMOVE_RECURSE "${dir}")
