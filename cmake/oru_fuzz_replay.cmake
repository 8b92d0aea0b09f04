# Runs a fuzz harness once over every file of its corpus folders:
#   cmake -DFUZZER=<harness> -DCORPUS=<folder>|<folder>... [-DLIMITS=<opt>|<opt>...]
#         -P oru_fuzz_replay.cmake
# (the harness a libFuzzer program or one with the replay main; LIMITS are
# the options bounding a case and the run).
# Fails when a folder holds no file or when any run fails (a crash, a leak,
# a sanitizer report, a harness's own check).
string(REPLACE "|" ";" _dirs "${CORPUS}")
set(_files "")
foreach(_d IN LISTS _dirs)
  if(IS_DIRECTORY "${_d}")
    file(GLOB_RECURSE _in LIST_DIRECTORIES false "${_d}/*")
  elseif(EXISTS "${_d}")
    set(_in "${_d}")
  else()
    message(FATAL_ERROR "no corpus ${_d}")
  endif()
  if(NOT _in)
    message(FATAL_ERROR "the corpus ${_d} holds no file")
  endif()
  list(SORT _in)
  list(APPEND _files ${_in})
endforeach()
list(LENGTH _files _count)
message(STATUS "${FUZZER}: ${_count} cases")
# Files given one by one are each run once; -timeout bounds one case and
# (libFuzzer) -rss_limit_mb the memory of the run.
string(REPLACE "|" ";" _limits "${LIMITS}")
execute_process(COMMAND "${FUZZER}" ${_limits} ${_files}
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${_rc}) on its corpus")
endif()
