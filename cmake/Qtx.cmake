# Shared build rules: warnings, sanitizers, library export control and the
# test helpers every folder uses.

add_compile_options(-Wall -Wextra -Wformat=2 -Werror)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(QTX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Libraries that a front-end unloads keep their code mapped, so leak
  # reports taken at exit still resolve their stacks.
  set(QTX_NODELETE_LINK_OPTION "LINKER:-z,nodelete")
elseif(QTX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(QTX_NODELETE_LINK_OPTION "LINKER:-z,nodelete")
elseif(NOT QTX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QTX_SANITIZE must be empty, 'address' or 'thread'")
endif()

# _qtx_lowered_optimisation(<var> <flags>): <flags> (a command line or a
# list, generator expressions included) with every -O2 and above as -O1.
function(_qtx_lowered_optimisation var flags)
  set(pattern "(^|[ ;:>,])-O([2-9]|s|z|fast)($|[ ;>,])")
  while(flags MATCHES "${pattern}")
    string(REGEX REPLACE "${pattern}" "\\1-O1\\3" flags "${flags}")
  endwhile()
  set(${var} "${flags}" PARENT_SCOPE)
endfunction()

# A test failure's or a sanitizer's report needs function names and lines,
# not variable locations: line tables only save a quarter of an optimised
# compile. Sanitizer builds always take them; test.sh asks for them in its
# plain build too (the code is the same; installed libraries come from a
# build of their own).
option(QTX_LINE_TABLES "Debug information as line tables only" OFF)
if(QTX_SANITIZE OR QTX_LINE_TABLES)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

if(QTX_SANITIZE)
  # A sanitizer build ships nothing, and -O2 or -O3 costs it twice the
  # compile time of -O1 for tests that run about as fast: everything it
  # compiles at -O2 or above (the build type's flags, a target's or a
  # source's own options) compiles at -O1. -O0 stays as it is.
  foreach(lang C CXX)
    foreach(config RELWITHDEBINFO RELEASE MINSIZEREL)
      _qtx_lowered_optimisation(CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _qtx_sanitizer_optimisation
                 ${PROJECT_SOURCE_DIR})
endif()

# _qtx_sanitizer_optimisation(<dir>): run once every folder is read; lowers
# -O2 and above to -O1 in the compile options of the targets of <dir> and
# its subfolders and of their sources.
function(_qtx_sanitizer_optimisation dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    _qtx_lower_optimisation(TARGET ${target} INTERFACE_COMPILE_OPTIONS)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    _qtx_lower_optimisation(TARGET ${target} COMPILE_OPTIONS)
    _qtx_lower_optimisation(TARGET ${target} COMPILE_FLAGS)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
      foreach(property COMPILE_OPTIONS COMPILE_FLAGS)
        _qtx_lower_optimisation(SOURCE ${source} TARGET_DIRECTORY ${target} ${property})
      endforeach()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _qtx_sanitizer_optimisation(${subdir})
  endforeach()
endfunction()

# _qtx_lower_optimisation(<scope>... <property>): the property with -O2 and
# above replaced by -O1.
function(_qtx_lower_optimisation)
  list(POP_BACK ARGN property)
  get_property(value ${ARGN} PROPERTY ${property})
  _qtx_lowered_optimisation(lowered "${value}")
  # Quoted: an empty result would otherwise compare as the word "lowered",
  # and setting the property, even empty, takes a source out of its
  # unity batch.
  if(NOT "${lowered}" STREQUAL "${value}")
    set_property(${ARGN} PROPERTY ${property} "${lowered}")
  endif()
endfunction()

# The sanitizer runtime a non-instrumented front-end (scanimage, python3)
# needs preloaded before it dlopens our libraries.
set(QTX_SANITIZER_RUNTIME "")
if(QTX_SANITIZE STREQUAL "address")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE QTX_SANITIZER_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                  OUTPUT_VARIABLE _ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QTX_SANITIZER_RUNTIME "${QTX_SANITIZER_RUNTIME}:${_ubsan}")
elseif(QTX_SANITIZE STREQUAL "thread")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libtsan.so
                  OUTPUT_VARIABLE QTX_SANITIZER_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# qtx_shared_library(<target> OBJECTS <object-lib>... [SOURCES ...]
#                    VERSION_SCRIPT <file> [OUTPUT_NAME <name>] [NO_PREFIX]
#                    [SUFFIX <s>] [SOVERSION <n>] [LIBS ...])
# A deliverable: hidden visibility, an exact export list and functions
# bound inside the library (-Bsymbolic-functions), so a same-named symbol
# elsewhere in the process (libsane's sane_init, a data pointer named like
# a function) never replaces one of ours.
function(qtx_shared_library target)
  cmake_parse_arguments(ARG "NO_PREFIX" "VERSION_SCRIPT;OUTPUT_NAME;SUFFIX;SOVERSION"
                        "OBJECTS;SOURCES;LIBS" ${ARGN})
  # Linking an object library directly adds its objects to the target.
  add_library(${target} SHARED ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_OBJECTS} ${ARG_LIBS})
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${ARG_VERSION_SCRIPT}"
    "LINKER:-Bsymbolic-functions"
    ${QTX_NODELETE_LINK_OPTION})
  if(NOT QTX_SANITIZE)
    # Under a sanitizer the runtime comes from the executable or the preload.
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
  set_target_properties(${target} PROPERTIES LINK_DEPENDS "${ARG_VERSION_SCRIPT}")
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
  endif()
  if(ARG_NO_PREFIX)
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
  if(ARG_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX "${ARG_SUFFIX}")
  endif()
  if(ARG_SOVERSION)
    set_target_properties(${target} PROPERTIES SOVERSION "${ARG_SOVERSION}"
                                               VERSION "${ARG_SOVERSION}.0.0")
  endif()
endfunction()

# Environment every test process gets.
set(QTX_TEST_ENV
  "LD_BIND_NOW=1"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1"
  "QTX_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "QTX_BINARY_DIR=${PROJECT_BINARY_DIR}")

find_package(GTest REQUIRED)
include(GoogleTest)

# Test programs' own sources: line tables are all a sanitizer report needs
# for file:line, and optimising test code costs more compile time than the
# tests gain at run time. Under ASan -O0 compiles in about a quarter of the
# time of -O2 (-O1 saves half as much and runs nearly as slowly). The
# libraries under test, the fixture kit and the support libraries keep
# their flags.
if(QTX_SANITIZE STREQUAL "address")
  set(QTX_TEST_PROGRAM_OPTIONS $<$<CONFIG:RelWithDebInfo>:-O0;-g1>)
else()
  set(QTX_TEST_PROGRAM_OPTIONS $<$<CONFIG:RelWithDebInfo>:-O1;-g1>)
endif()

# QTX_TEST_UNITY: a test program's sources compile as one unit per batch
# (CMake's unity build), so GoogleTest, GoogleMock and the headers under
# test are parsed once per batch instead of once per source; parsing them
# is most of a test source's compile. Sources of one program therefore
# share their file-local names: two sources may not both define a helper
# of the same name in an anonymous namespace (the compiler says so).
option(QTX_TEST_UNITY "Compile each test program's sources as one unit per batch" ON)
set(QTX_TEST_UNITY_BATCH 16)

# Every test program's own compile options: the above, and with unity
# batches one warning less (a fixture in a source's anonymous namespace is
# the base of its TEST_F classes; included into a batch the source counts
# as a header, and GCC would warn about that; clang has no such warning and
# refuses the option's name).
set(QTX_TEST_COMPILE_OPTIONS ${QTX_TEST_PROGRAM_OPTIONS})
if(QTX_TEST_UNITY)
  list(APPEND QTX_TEST_COMPILE_OPTIONS
       $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
endif()

# What the ThreadSanitizer run of test.sh builds: every program (and so
# every library) a test labelled "threads" runs, and nothing else.
add_custom_target(qtx_threads_tests)

# QTX_TEST_PCH: test programs reuse one precompiled GoogleTest/GoogleMock
# header, built once per build with exactly a test program's flags (GCC
# uses a precompiled header only where the flags match). test.sh turns it
# on: on an otherwise idle machine a test program's batch compiles about a
# fifth faster with it. Off by default: on a machine busy on every core
# faulting in the 97 MB header costs as much system time as it saves, and
# ccache refuses to cache sources compiled with one unless told to be
# sloppy about it.
option(QTX_TEST_PCH "Test programs reuse one precompiled GoogleTest/GoogleMock header" OFF)
if(QTX_TEST_PCH)
  set(_qtx_pch_main ${CMAKE_CURRENT_BINARY_DIR}/qtx_test_pch_main.cpp)
  file(CONFIGURE OUTPUT ${_qtx_pch_main} CONTENT "int main() { return 0; }\n")
  add_executable(qtx_test_pch EXCLUDE_FROM_ALL ${_qtx_pch_main})
  target_link_libraries(qtx_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(qtx_test_pch PRIVATE ${QTX_TEST_COMPILE_OPTIONS})
  target_precompile_headers(qtx_test_pch PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h$<ANGLE-R>>")
endif()

# Test programs link with mold where the compiler takes it: linking a
# hundred and more programs with full debug information of the libraries
# is a good part of a build. The deliverables keep the system linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" QTX_HAVE_MOLD)
set(QTX_TEST_LINK_OPTIONS "")
if(QTX_HAVE_MOLD)
  set(QTX_TEST_LINK_OPTIONS "-fuse-ld=mold")
endif()

# _qtx_test_pch(<target>): run at the end of the target's folder, once all
# its options are set: the target reuses the shared precompiled header when
# its compile options are the holder's and it defines no macro the headers
# read; C sources and sources with options of their own compile without it.
function(_qtx_test_pch target)
  if(NOT QTX_TEST_PCH)
    return()
  endif()
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(holder_options qtx_test_pch COMPILE_OPTIONS)
  if(NOT "${options}" STREQUAL "${holder_options}")
    return()
  endif()
  # Macros the headers themselves read (the library's own, GoogleTest's)
  # would make the precompiled header invalid for the target.
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  if(definitions MATCHES "(^|;)(_|GTEST_|GMOCK_)")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  # A program with C sources would need a C header of its own.
  if(sources MATCHES "\\.c(;|$)")
    return()
  endif()
  foreach(source IN LISTS sources)
    get_source_file_property(source_options ${source} COMPILE_OPTIONS)
    get_source_file_property(source_flags ${source} COMPILE_FLAGS)
    if(source_options OR source_flags OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  target_precompile_headers(${target} REUSE_FROM qtx_test_pch)
endfunction()

# qtx_test_program(<target> [LABELS ...]): the compile options of a test
# program's own sources, the unity batches, the shared precompiled header
# and the test programs' linker; with label "threads" the program joins
# qtx_threads_tests.
function(qtx_test_program target)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  target_compile_options(${target} PRIVATE ${QTX_TEST_COMPILE_OPTIONS})
  if(QTX_TEST_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${QTX_TEST_UNITY_BATCH})
  endif()
  target_link_options(${target} PRIVATE ${QTX_TEST_LINK_OPTIONS})
  # A deferred call's arguments are read when it runs: name the target now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _qtx_test_pch [[${target}]])")
  if("threads" IN_LIST ARG_LABELS)
    add_dependencies(qtx_threads_tests ${target})
  endif()
endfunction()

# QTX_TEST_PER_CASE: every TEST of a GoogleTest program is a CTest case of
# its own, run in a process of its own (ctest -R picks single cases). Off,
# a program is one CTest case that runs all its TESTs in one process: a
# process costs a sanitizer build a quarter to half a CPU-second to start
# and to scan for leaks at exit, more than most TESTs take.
option(QTX_TEST_PER_CASE "Register every GoogleTest TEST as a CTest case of its own" OFF)

# A whole program's timeout: its TESTs' own limit (TIMEOUT), times this
# many, and at least the per-case default.
set(QTX_TEST_PROGRAM_TIMEOUT_FACTOR 4)

# qtx_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [TIMEOUT s]
#           [TEST_PREFIX p])
# One GoogleTest program, the CTest case p<name> (TIMEOUT bounds one TEST;
# the program gets QTX_TEST_PROGRAM_TIMEOUT_FACTOR times as long). With
# QTX_TEST_PER_CASE every TEST becomes its own CTest case p<Suite>.<Test>.
# Label "threads" adds the program to the ThreadSanitizer run of test.sh.
function(qtx_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT;TEST_PREFIX" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${ARG_LIBS})
  qtx_test_program(${name} LABELS ${ARG_LABELS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT QTX_TEST_PER_CASE)
    math(EXPR timeout "${ARG_TIMEOUT} * ${QTX_TEST_PROGRAM_TIMEOUT_FACTOR}")
    if(timeout LESS 1200)
      set(timeout 1200)
    endif()
    add_test(NAME ${ARG_TEST_PREFIX}${name} COMMAND ${name})
    set_tests_properties(${ARG_TEST_PREFIX}${name} PROPERTIES
      TIMEOUT ${timeout}
      ENVIRONMENT "${QTX_TEST_ENV};${ARG_ENV}"
      LABELS "${ARG_LABELS}")
    return()
  endif()
  set(prefix "")
  if(ARG_TEST_PREFIX)
    set(prefix TEST_PREFIX ${ARG_TEST_PREFIX})
  endif()
  gtest_discover_tests(${name}
    ${prefix}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # gtest_discover_tests splits list-valued PROPERTIES (the environment,
  # several labels) into separate arguments, so they are set on the
  # discovered tests by a file that ctest reads after the discovery.
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props_file}
    "foreach(t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES\n"
    "    ENVIRONMENT \"${QTX_TEST_ENV};${ARG_ENV}\"\n"
    "    LABELS \"${ARG_LABELS}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()

# qtx_script_test(<name> COMMAND ... [LABELS ...] [ENV ...] [TIMEOUT s])
# A test that is a command line (usually a script under tests/).
function(qtx_script_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;LABELS;ENV" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77
    ENVIRONMENT "${QTX_TEST_ENV};${ARG_ENV}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  # A "threads" test needs built whatever target its command line names:
  # the program it starts and the files it hands on.
  if("threads" IN_LIST ARG_LABELS)
    set(targets "")
    list(GET ARG_COMMAND 0 program)
    if(TARGET ${program})
      list(APPEND targets ${program})
    endif()
    string(REGEX MATCHALL "\\$<TARGET_FILE(_DIR)?:[^>]+>" references "${ARG_COMMAND};${ARG_ENV}")
    foreach(reference IN LISTS references)
      string(REGEX REPLACE "^\\$<TARGET_FILE(_DIR)?:([^>]+)>$" "\\2" target "${reference}")
      list(APPEND targets ${target})
    endforeach()
    if(targets)
      add_dependencies(qtx_threads_tests ${targets})
    endif()
  endif()
endfunction()

# qtx_driver_test(<name> SOURCES ... [LINE1_SOURCES ...] [LINE2_SOURCES ...]
#                 [LIBS ...] [LABELS ...] [ENV ...] [TIMEOUT s] [DRVLOG <test-name>])
# A driver test built once per build line: <name> on qtx_driver_testlib
# and <name>_line2 on qtx_driver2_testlib, each with QTX_TEST_LINE (1 or 2)
# and tests/driver on its include path. LINE1_SOURCES go into the first
# program only, LINE2_SOURCES into the second. The second program's cases
# are named line2.<Suite>.<Test>.
# With DRVLOG the program runs whole as the script test <test-name> (and
# <test-name>_line2) in a mount namespace with a fresh /tmp/DrvLog.
# Every case carries the label "driver".
function(qtx_driver_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;DRVLOG" "SOURCES;LINE1_SOURCES;LINE2_SOURCES;LIBS;LABELS;ENV" ${ARGN})
  set(test_dir ${PROJECT_SOURCE_DIR}/tests/driver)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  foreach(line 1 2)
    if(line EQUAL 1)
      set(program ${name})
      set(suffix "")
      set(prefix "")
      set(driver qtx_driver_testlib)
      set(sources ${ARG_SOURCES} ${ARG_LINE1_SOURCES})
    else()
      set(program ${name}_line2)
      set(suffix _line2)
      set(prefix line2.)
      set(driver qtx_driver2_testlib)
      set(sources ${ARG_SOURCES} ${ARG_LINE2_SOURCES})
    endif()
    if(ARG_DRVLOG)
      add_executable(${program} ${sources})
      target_link_libraries(${program} PRIVATE GTest::gtest_main GTest::gmock ${ARG_LIBS} ${driver})
      qtx_test_program(${program} LABELS ${ARG_LABELS})
      qtx_script_test(${ARG_DRVLOG}${suffix}
        COMMAND ${test_dir}/run-with-drvlog.sh ${QTX_NS_RUN} $<TARGET_FILE:${program}>
        LABELS driver ${ARG_LABELS}
        ENV ${ARG_ENV}
        TIMEOUT ${ARG_TIMEOUT})
    else()
      qtx_gtest(${program}
        SOURCES ${sources}
        LIBS ${ARG_LIBS} ${driver}
        LABELS driver ${ARG_LABELS}
        ENV ${ARG_ENV}
        TIMEOUT ${ARG_TIMEOUT}
        TEST_PREFIX ${prefix})
    endif()
    target_include_directories(${program} PRIVATE ${test_dir})
    target_compile_definitions(${program} PRIVATE QTX_TEST_LINE=${line})
  endforeach()
endfunction()

# qtx_object_library(<target> <sources-var>): an object library from a
# (possibly still empty) source list.
function(qtx_object_library target)
  set(srcs ${ARGN})
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${target} OBJECT ${srcs})
endfunction()

# qtx_add_subdirectories(): add every child folder that has a CMakeLists.txt,
# so a new test folder needs no edit of its parent.
macro(qtx_add_subdirectories)
  file(GLOB _qtx_children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _qtx_children)
  foreach(_qtx_child IN LISTS _qtx_children)
    if(IS_DIRECTORY ${_qtx_child} AND EXISTS ${_qtx_child}/CMakeLists.txt)
      add_subdirectory(${_qtx_child})
    endif()
  endforeach()
endmacro()
