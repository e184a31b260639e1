# Fuzz targets: every target's entry point is replayed on its committed
# corpus by an ordinary test program (any compiler, any build); with
# QTX_FUZZ the same source is also a libFuzzer program. QTX_FUZZ needs clang
# and QTX_SANITIZE=address, and compiles every object for coverage, so it is
# a build of its own (scripts/fuzz.sh).
option(QTX_FUZZ "Build the libFuzzer programs (clang with QTX_SANITIZE=address)" OFF)
if(QTX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT QTX_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "QTX_FUZZ needs clang (CC=clang CXX=clang++) and QTX_SANITIZE=address")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# Every libFuzzer program (built only with QTX_FUZZ).
add_custom_target(qtx_fuzz_programs)

# qtx_fuzz_target(<name> SOURCES ... [LIBS ...] [DEFINITIONS ...] [CORPUS <folder>])
# The replay test <name>_replay: the sources' LLVMFuzzerTestOneInput on
# every file of tests/fuzz/corpus/<name> (or of tests/fuzz/corpus/<folder>,
# for a target that shares another's inputs). With QTX_FUZZ also the
# libFuzzer program <name>.
function(qtx_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${name})
  endif()
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${ARG_CORPUS})
  qtx_gtest(${name}_replay
    SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzReplayTest.cpp ${ARG_SOURCES}
    LIBS qtx_fuzz_support ${ARG_LIBS}
    LABELS fuzz)
  target_compile_definitions(${name}_replay PRIVATE QTX_FUZZ_CORPUS="${corpus}" ${ARG_DEFINITIONS})
  if(QTX_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE qtx_fuzz_support ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(qtx_fuzz_programs ${name})
  endif()
endfunction()
