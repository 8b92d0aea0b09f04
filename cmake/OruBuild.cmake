# Helpers shared by every deliverable's CMakeLists.txt.

find_program(ORU_GENRB genrb)
set(ORU_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# oru_add_resource_bundle(<target> <bundle> <source root.txt>)
# Compiles an ICU resource bundle with genrb into <build>/res/<bundle>/root.res
# and makes <target> depend on it.
function(oru_add_resource_bundle target bundle source)
  if(NOT ORU_GENRB)
    message(FATAL_ERROR "genrb not found: install icu-devtools")
  endif()
  set(outdir ${ORU_RESOURCE_OUTPUT_DIR}/${bundle})
  set(out ${outdir}/root.res)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${ORU_GENRB} -q -e UTF-8 -d ${outdir} ${source}
    DEPENDS ${source}
    COMMENT "genrb ${bundle}"
    VERBATIM)
  add_custom_target(${target}_res_${bundle} DEPENDS ${out})
  add_dependencies(${target} ${target}_res_${bundle})
  install(FILES ${out} DESTINATION res/${bundle})
endfunction()

# oru_add_library(<target> SHARED|STATIC|INTERFACE [OUTPUT_NAME <name>]
#                 SOURCES ... [UNITY_BATCH <n>])
# Declares a deliverable. Its sources are compiled in unity batches (several
# .cpp files per compiler run) when ORU_UNITY_BUILD is on, so file-local names
# must not clash between the files of one library: keep them in anonymous or
# detail namespaces with distinct names.
function(oru_add_library target kind)
  cmake_parse_arguments(L "" "OUTPUT_NAME;UNITY_BATCH" "SOURCES" ${ARGN})
  if(kind STREQUAL "INTERFACE")
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    return()
  endif()
  add_library(${target} ${kind} ${L_SOURCES})
  if(L_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${L_OUTPUT_NAME})
  endif()
  if(NOT L_UNITY_BATCH)
    set(L_UNITY_BATCH ${ORU_UNITY_BATCH})
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ${ORU_UNITY_BUILD}
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${L_UNITY_BATCH})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(kind STREQUAL "SHARED")
    install(TARGETS ${target} LIBRARY DESTINATION lib)
  endif()
endfunction()

# oru_precompile_headers(<target> <header>...): the headers most of a
# target's files include, parsed once for the target (ORU_PCH). Each file
# still includes what it uses; the build without them is the same program.
function(oru_precompile_headers target)
  if(ORU_PCH AND TARGET ${target})
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# oru_add_gtest(<name> SOURCES ... LIBS ... [ENV ...] [WORKING_DIRECTORY dir] [SERIAL])
# One test program per library: every test file of the library goes into one
# program, which CTest runs as ORU_TEST_SHARDS shards in parallel, each shard
# with the COST ORU_TEST_COST_<name> when the top CMakeLists.txt gives one;
# SERIAL shards run while no other test runs (programs that measure their
# servers' deadlines). With the tests switched off the target still exists
# (so that a folder may set its properties) but is not built by default.
function(oru_add_gtest name)
  cmake_parse_arguments(T "SERIAL" "WORKING_DIRECTORY" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT ORU_BUILD_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    return()
  endif()
  # The environment the tests expect is compiled into their main, so that
  # the program runs the same by hand as under CTest.
  set(_env "ORU_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}"
           "ORU_SHARED_DATA=${CMAKE_SOURCE_DIR}/tests/fixtures" ${T_ENV})
  set(_envh "static const char* const kOruTestEnv[] = {\n")
  foreach(_e IN LISTS _env)
    string(REPLACE "\\" "\\\\" _e "${_e}")
    string(REPLACE "\"" "\\\"" _e "${_e}")
    string(APPEND _envh "    \"${_e}\",\n")
  endforeach()
  string(APPEND _envh "    nullptr};\n")
  set(_envdir ${CMAKE_CURRENT_BINARY_DIR}/${name}_env)
  file(GENERATE OUTPUT ${_envdir}/OruTestEnv.h CONTENT "${_envh}")

  add_executable(${name} ${T_SOURCES} ${ORU_CMAKE_DIR}/oru_gtest_main.cpp)
  set_source_files_properties(${ORU_CMAKE_DIR}/oru_gtest_main.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON)
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ${ORU_UNITY_BUILD}
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${ORU_UNITY_BATCH})
  target_include_directories(${name} PRIVATE ${_envdir})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock pthread)
  # Test code is compiled without optimisation in the test tree: the optimiser
  # spends most of the tree's compile time on the long case bodies of the
  # assertion macros (twice as long per file), while the code under test
  # lives in the libraries, which keep their flags.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  # In the sanitised tree the test code itself is built with AddressSanitizer
  # alone: the undefined-behaviour checks on every arithmetic step and pointer
  # of the long assertion bodies cost a third of each test file's compile
  # time, while the libraries under test keep both sanitizers (and the
  # program links both runtimes).
  if(ORU_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  # The text helpers every test shares (OruTestText.h) and its private
  # directories (oru_test_tempdir.h).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/ORUFrameworks/kellutil/tests
                                             ${ORU_CMAKE_DIR})
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  # The cases run in a few shards per program (gtest's own sharding), so
  # that CTest runs them in parallel without starting one process per case.
  math(EXPR _last "${ORU_TEST_SHARDS} - 1")
  foreach(_i RANGE ${_last})
    add_test(NAME ${name}.${_i} COMMAND ${name} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    set_tests_properties(${name}.${_i} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ORU_TEST_SHARDS};GTEST_SHARD_INDEX=${_i}"
      TIMEOUT 600)
    if(DEFINED ORU_TEST_COST_${name})
      set_tests_properties(${name}.${_i} PROPERTIES COST ${ORU_TEST_COST_${name}})
    endif()
    if(T_SERIAL)
      set_tests_properties(${name}.${_i} PROPERTIES RUN_SERIAL ON)
    endif()
  endforeach()
endfunction()

# oru_add_bench(<name> SOURCES ... LIBS ...): a benchmark program, run on demand.
function(oru_add_bench name)
  if(NOT ORU_BUILD_BENCH OR NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# oru_add_fuzzer(<name> SOURCES ... LIBS ... [CORPUS folder ...]): a fuzz
# harness (LLVMFuzzerTestOneInput). CORPUS names the folders (beside the
# harness's sources) of its seeds and of the cases fuzzing found; the test
# fuzz.<name> (label "fuzz") runs the harness once over every file in them.
# With ORU_BUILD_FUZZ (clang) the harness is a libFuzzer program, to fuzz by
# hand; in a test tree without it the harness is linked with a replay main
# (oru_fuzz_replay_main.cpp) against the libraries that tree builds anyway,
# so that the test run replays every corpus without a tree of its own. The
# target oru_fuzzers builds every harness.
function(oru_add_fuzzer name)
  if(NOT ORU_BUILD_FUZZ AND NOT ORU_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(ORU_BUILD_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(_limits -timeout=300 -rss_limit_mb=3072)
  else()
    # The replay main, compiled once for every harness.
    if(NOT TARGET oru_fuzz_replay)
      add_library(oru_fuzz_replay OBJECT ${ORU_CMAKE_DIR}/oru_fuzz_replay_main.cpp)
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE oru_fuzz_replay)
    # The memory limits are the replay main's sanitizer options.
    set(_limits -timeout=300)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # The harness's private directory (oru_test_tempdir.h).
  target_include_directories(${name} PRIVATE ${ORU_CMAKE_DIR})
  if(NOT TARGET oru_fuzzers)
    add_custom_target(oru_fuzzers)
  endif()
  add_dependencies(oru_fuzzers ${name})
  if(NOT F_CORPUS)
    message(FATAL_ERROR "oru_add_fuzzer(${name}): no CORPUS: every harness has its seeds")
  endif()
  set(_dirs "")
  foreach(_d IN LISTS F_CORPUS)
    get_filename_component(_abs "${_d}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND _dirs "${_abs}")
  endforeach()
  string(REPLACE ";" "|" _dirs "${_dirs}")
  string(REPLACE ";" "|" _limits "${_limits}")
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> "-DCORPUS=${_dirs}"
            "-DLIMITS=${_limits}" -P ${ORU_CMAKE_DIR}/oru_fuzz_replay.cmake)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 900)
endfunction()
