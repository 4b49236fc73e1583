# libFuzzer targets. libFuzzer needs clang; the sanitizer build is made with clang and compiles
# the core with sanitizers anyway, so the fuzz targets are built there, on that same core, and
# CTest runs each for a few seconds from its seed corpus.

option(VELLACORDE_FUZZ "Build the libFuzzer targets in the sanitizer build and run them under CTest" ON)
set(VELLACORDE_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzz target runs under CTest")

if(NOT VELLACORDE_FUZZ OR NOT VELLACORDE_SANITIZE)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(STATUS "The sanitizer build does not use clang: the fuzz targets are not built")
  return()
endif()

# Coverage for the core; the sanitizer runtimes answer its hooks in the other test programs.
target_compile_options(vellacorde_core PRIVATE -fsanitize=fuzzer-no-link)
foreach(target fuzz_dispatch fuzz_backup_import)
  string(REPLACE "fuzz_" "" source ${target})
  add_executable(${target} tests/fuzz/${source}_fuzz.cpp)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE vellacorde_platform)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()

# New inputs and any crash go to a work directory in the build tree, never into the seeds.
set(VELLACORDE_FUZZ_WORK ${CMAKE_BINARY_DIR}/fuzz-work/dispatch)
add_test(NAME fuzz.dispatch.workdir
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLACORDE_FUZZ_WORK})
set_tests_properties(fuzz.dispatch.workdir PROPERTIES FIXTURES_SETUP fuzz_dispatch_work)
# Inputs up to 256 KiB, so the deeply nested seeds (and mutations of them) are run whole.
add_test(NAME fuzz.dispatch
  COMMAND $<TARGET_FILE:fuzz_dispatch>
          -max_total_time=${VELLACORDE_FUZZ_SECONDS} -timeout=20 -rss_limit_mb=4096
          -max_len=262144
          -print_final_stats=1 -artifact_prefix=${VELLACORDE_FUZZ_WORK}/
          ${VELLACORDE_FUZZ_WORK} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus)
set_tests_properties(fuzz.dispatch PROPERTIES
  FIXTURES_REQUIRED fuzz_dispatch_work LABELS fuzz TIMEOUT 300)

set(VELLACORDE_FUZZ_BACKUP_WORK ${CMAKE_BINARY_DIR}/fuzz-work/backup_import)
add_test(NAME fuzz.backup_import.workdir
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLACORDE_FUZZ_BACKUP_WORK})
set_tests_properties(fuzz.backup_import.workdir PROPERTIES FIXTURES_SETUP fuzz_backup_import_work)
add_test(NAME fuzz.backup_import
  COMMAND $<TARGET_FILE:fuzz_backup_import>
          -max_total_time=${VELLACORDE_FUZZ_SECONDS} -timeout=20 -rss_limit_mb=4096
          -dict=${CMAKE_SOURCE_DIR}/tests/fuzz/backup_import.dict
          -print_final_stats=1 -artifact_prefix=${VELLACORDE_FUZZ_BACKUP_WORK}/
          ${VELLACORDE_FUZZ_BACKUP_WORK} ${CMAKE_SOURCE_DIR}/tests/fuzz/backup_import_corpus)
set_tests_properties(fuzz.backup_import PROPERTIES
  FIXTURES_REQUIRED fuzz_backup_import_work LABELS fuzz TIMEOUT 300)
