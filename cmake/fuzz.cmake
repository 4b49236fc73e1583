# libFuzzer targets. libFuzzer needs clang while the main build may use another compiler, so
# the targets are built in a nested clang build of this same source tree (configured with
# VELLACORDE_FUZZ_BUILD=ON, sanitizers on), and CTest runs each for a few seconds from its seed
# corpus in tests/fuzz/corpus.

if(VELLACORDE_FUZZ_BUILD)
  # Inside the nested clang build: coverage for the core, and the fuzz executables.
  target_compile_options(vellacorde_core PRIVATE -fsanitize=fuzzer-no-link)
  # qpdf's JSON.hh does not compile as C++20 with clang 14 and libstdc++ (a vector of a type
  # still incomplete at that point); the file that includes it builds as C++17 here.
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/services/pdf_writer.cpp)
    set_source_files_properties(src/services/pdf_writer.cpp PROPERTIES COMPILE_OPTIONS -std=c++17)
  endif()
  add_executable(fuzz_dispatch tests/fuzz/dispatch_fuzz.cpp)
  target_compile_options(fuzz_dispatch PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_dispatch PRIVATE vellacorde_platform)
  target_link_options(fuzz_dispatch PRIVATE -fsanitize=fuzzer)
  add_executable(fuzz_backup_import tests/fuzz/backup_import_fuzz.cpp)
  target_compile_options(fuzz_backup_import PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_backup_import PRIVATE vellacorde_platform)
  target_link_options(fuzz_backup_import PRIVATE -fsanitize=fuzzer)
  return()
endif()

option(VELLACORDE_FUZZ "Build the libFuzzer targets with clang and run them under CTest" ON)
set(VELLACORDE_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzz target runs under CTest")
set(VELLACORDE_FUZZ_JOBS 4 CACHE STRING "Parallel jobs of the nested clang build")

# The sanitizer build runs the same tests once more; one fuzz run per `make test` is enough.
if(NOT VELLACORDE_FUZZ OR VELLACORDE_SANITIZE)
  return()
endif()

find_program(VELLACORDE_CLANG clang)
find_program(VELLACORDE_CLANGXX clang++)
if(NOT VELLACORDE_CLANG OR NOT VELLACORDE_CLANGXX)
  message(STATUS "clang not found: the fuzz targets are not built")
  return()
endif()

include(ExternalProject)
set(VELLACORDE_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(fuzz_targets
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${VELLACORDE_FUZZ_DIR}
  CMAKE_ARGS
    -DCMAKE_C_COMPILER=${VELLACORDE_CLANG}
    -DCMAKE_CXX_COMPILER=${VELLACORDE_CLANGXX}
    -DCMAKE_BUILD_TYPE=Debug
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only"
    "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only"
    -DVELLACORDE_FUZZ_BUILD=ON
    -DVELLACORDE_CORE_ONLY=ON
    -DVELLACORDE_BENCH=OFF
    -DVELLACORDE_SANITIZE=ON
    -DVELLACORDE_WERROR=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${VELLACORDE_FUZZ_DIR} --target fuzz_dispatch fuzz_backup_import
                --parallel ${VELLACORDE_FUZZ_JOBS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  TEST_COMMAND "")

# New inputs and any crash go to a work directory in the build tree, never into the seeds.
set(VELLACORDE_FUZZ_WORK ${CMAKE_BINARY_DIR}/fuzz-work/dispatch)
add_test(NAME fuzz.dispatch.workdir
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLACORDE_FUZZ_WORK})
set_tests_properties(fuzz.dispatch.workdir PROPERTIES FIXTURES_SETUP fuzz_dispatch_work)
# Inputs up to 256 KiB, so the deeply nested seeds (and mutations of them) are run whole.
add_test(NAME fuzz.dispatch
  COMMAND ${VELLACORDE_FUZZ_DIR}/fuzz_dispatch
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
  COMMAND ${VELLACORDE_FUZZ_DIR}/fuzz_backup_import
          -max_total_time=${VELLACORDE_FUZZ_SECONDS} -timeout=20 -rss_limit_mb=4096
          -print_final_stats=1 -artifact_prefix=${VELLACORDE_FUZZ_BACKUP_WORK}/
          ${VELLACORDE_FUZZ_BACKUP_WORK} ${CMAKE_SOURCE_DIR}/tests/fuzz/backup_import_corpus)
set_tests_properties(fuzz.backup_import PROPERTIES
  FIXTURES_REQUIRED fuzz_backup_import_work LABELS fuzz TIMEOUT 300)
