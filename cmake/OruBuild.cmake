# Helpers shared by every deliverable's CMakeLists.txt.

find_program(ORU_GENRB genrb)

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

# oru_add_gtest(<name> SOURCES ... LIBS ...)
# One test program per call; CTest runs each program as one test. With the
# tests switched off the target still exists (so that a folder may set its
# properties) but is not built by default.
function(oru_add_gtest name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT ORU_BUILD_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock pthread)
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ORU_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};ORU_SHARED_DATA=${CMAKE_SOURCE_DIR}/../shared/data;${T_ENV}"
    TIMEOUT 600)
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

# oru_add_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer harness (clang, ORU_BUILD_FUZZ).
function(oru_add_fuzzer name)
  if(NOT ORU_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()
