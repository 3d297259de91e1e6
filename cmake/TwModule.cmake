# Helpers shared by every module's CMakeLists.txt.
#
# tw_add_library(<target> LABEL <label> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [PCH header ...])
#   A static library with position-independent code (the shared deliverables twtools and
#   twsurface are made from these). <label> names the subsystem or platform layer. PCH names
#   headers that most of its sources include and that cost much to parse (the framework's
#   Afx.h, Qt headers inside platform/): they are compiled once for the target.
#   With TW_UNITY_LIBS its sources are compiled in batches (tw_unity_batches).
#
# tw_add_test(<target> LABEL <label> SOURCES ... [DEPS ...] [ENV VAR=VALUE] [TIMEOUT s] [SOLO ...] [NO_UNITY])
#   A GoogleTest program on the common test main (testing/TestMain.cpp), which sets
#   TW_SHARED_DATA (../shared/data) and QT_QPA_PLATFORM=offscreen. Every test in it gets the
#   CTest label <label>. TW_SOURCE_DIR, TW_SHARED_DATA_DIR, TW_TEST_DATA_DIR (tests/data of
#   the module) and TW_BINARY_DIR are compiled in. GoogleTest's header (the slowest part of
#   a test file) is precompiled once per test program; PCH adds headers of the module's own.
#   With TW_UNITY_TESTS a program's sources are compiled eight to a translation unit, so the
#   headers they share are parsed once per batch; SOLO names sources (also in SOURCES) that
#   are compiled alone because their file-scope names (helpers in anonymous namespaces,
#   using-directives, fixtures) clash with those of other files of the program; NO_UNITY
#   compiles every source of the program alone.

# Standard headers nearly every source includes; precompiled with a target's own PCH list.
set(TW_PCH_STD <string> <vector> <memory> <functional> <map> <algorithm> <cmath> <cstring>)

# More of the standard library: what the libraries' and tests' sources parse most after
# TW_PCH_STD. Only the shared precompiled headers below take these.
set(TW_PCH_STD_MORE <cstdio> <cstdint> <cwchar> <mutex> <atomic> <thread> <chrono> <fstream> <sstream>
    <filesystem>)

# The libraries without a precompiled header of their own share one of the standard headers,
# compiled by the object library tw_lib_pch with the libraries' flags (GCC only: it takes the
# header wherever the optimisation level and -fPIC agree, whatever else is defined).
function(tw_lib_pch_host)
  if(TARGET tw_lib_pch)
    return()
  endif()
  add_library(tw_lib_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/PchHost.cpp)
  set_target_properties(tw_lib_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_precompile_headers(tw_lib_pch PRIVATE ${TW_PCH_STD} ${TW_PCH_STD_MORE})
endfunction()

# Test programs are compiled at -O1 in release builds: their bodies are GoogleTest's macros,
# which take GCC a third longer at -O2 and run no faster. The code under test keeps -O2.
set(TW_TEST_OPTIMIZE "$<$<CONFIG:Release>:-O1>")

# The test programs share one precompiled header (GoogleTest and the standard headers), compiled by the
# object library tw_test_pch. GCC takes a precompiled header only where the optimisation level
# and the position-independent code model are the same, so every test program is compiled
# -fPIC (as Qt already makes those that link it) at TW_TEST_OPTIMIZE. Other compilers get a
# header of each program's own.
function(tw_test_pch_host)
  if(TARGET tw_test_pch)
    return()
  endif()
  add_library(tw_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/PchHost.cpp)
  set_target_properties(tw_test_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(tw_test_pch PRIVATE GTest::gtest)
  target_compile_options(tw_test_pch PRIVATE -fPIC ${TW_TEST_OPTIMIZE})
  target_precompile_headers(tw_test_pch PRIVATE <gtest/gtest.h> ${TW_PCH_STD} ${TW_PCH_STD_MORE})
endfunction()

# tw_unity_batches(<target>)
#   Compiles a library's sources TW_UNITY_LIBS_BATCH to a translation unit (a CMake unity
#   build), so that the framework's, Qt's and the standard headers are parsed once per batch
#   rather than once per source. The batches are generated files in the build folder that
#   include the sources by their absolute paths; ccache takes them like any other source.
#   Sources added to the target later (target_sources) join the batches too. A source whose
#   file-local names (anonymous namespaces, static functions, namespace-scope constants)
#   clash with another's of the same library is compiled alone: cmake/UnitySolo.cmake lists
#   those.
option(TW_UNITY_LIBS "Compile a library's sources in batches (each batch one translation unit)" ON)
set(TW_UNITY_LIBS_BATCH 8 CACHE STRING "Sources of a library in one translation unit (TW_UNITY_LIBS)")
function(tw_unity_batches target)
  if(NOT TW_UNITY_LIBS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TW_UNITY_LIBS_BATCH})
  # In a batch a class with a member of its file's anonymous namespace is declared in an
  # included file, which GCC then reports; compiled alone it is not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# tw_program_sections(<target>)
#   Each function and variable in a section of its own, so that the programs' links leave out
#   what nothing calls (--gc-sections, tw_program_link): less code to map at start-up.
function(tw_program_sections target)
  if(NOT TW_SANITIZE AND NOT TW_FUZZ)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  endif()
endfunction()

function(tw_add_library target)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;DEPS;PRIVATE_DEPS;PCH" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  tw_program_sections(${target})
  tw_unity_batches(${target})
  if(A_DEPS)
    target_link_libraries(${target} PUBLIC ${A_DEPS})
  endif()
  if(A_PRIVATE_DEPS)
    target_link_libraries(${target} PRIVATE ${A_PRIVATE_DEPS})
  endif()
  if(A_PCH AND TW_PCH)
    target_precompile_headers(${target} PRIVATE ${TW_PCH_STD} ${A_PCH})
  elseif(TW_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    tw_lib_pch_host()
    target_precompile_headers(${target} REUSE_FROM tw_lib_pch)
  endif()
  set_property(TARGET ${target} PROPERTY TW_LABEL "${A_LABEL}")
endfunction()

function(tw_add_test target)
  if(NOT TW_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NO_UNITY" "LABEL;TIMEOUT" "SOURCES;DEPS;ENV;PCH;SOLO" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS} tw_testmain)
  target_compile_options(${target} PRIVATE -fPIC ${TW_TEST_OPTIMIZE})
  if(TW_PCH AND NOT A_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    tw_test_pch_host()
    target_precompile_headers(${target} REUSE_FROM tw_test_pch)
  elseif(TW_PCH)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> ${TW_PCH_STD} ${A_PCH})
  endif()
  if(TW_UNITY_TESTS AND NOT A_NO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(A_SOLO)
      set_source_files_properties(${A_SOLO} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  # GCC 12 reports std::string copies inlined into test bodies as out of bounds (a known
  # false positive that shows once the test's strings are built from literals).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    # In a batch a test's fixture from an anonymous namespace is declared in an included file,
    # which GCC then reports for every test deriving from it.
    if(TW_UNITY_TESTS AND NOT A_NO_UNITY)
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  target_compile_definitions(${target} PRIVATE
    TW_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TW_SHARED_DATA_DIR="${TW_SHARED_DATA_DIR}"
    TW_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    TW_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${TW_TEST_TIMEOUT_SCALE}")
  # The test main sets QT_QPA_PLATFORM=offscreen and TW_SHARED_DATA; ENV adds one more
  # variable (CMake 3.25 splits list-valued properties of discovered tests).
  set(env_prop "")
  if(A_ENV)
    set(env_prop ENVIRONMENT "${A_ENV}")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      LABELS "${A_LABEL}"
      TIMEOUT ${A_TIMEOUT}
      ${env_prop})
endfunction()

# tw_add_fuzz_harness(<name> LABEL <label> SOURCES ... [DEPS ...] CORPUS <folder or file>...)
#   A fuzzing harness (a source defining LLVMFuzzerTestOneInput). Every build with tests makes
#   <name>_replay, a CTest test that runs each input of the seed corpus once through the
#   harness (testing/FuzzReplayMain.cpp), so that a harness that no longer builds or crashes on
#   its seeds fails the tests. With TW_FUZZ on (clang) it is also the libFuzzer program <name>,
#   which testing/fuzz/run.sh builds and runs on its corpus:
#     testing/fuzz/run.sh <name> [seconds] [libFuzzer options]
#   The program's path and its corpus are written to <build>/fuzz/<name>.run for that script.
function(tw_add_fuzz_harness name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;DEPS;CORPUS" ${ARGN})
  if(TW_BUILD_TESTS)
    add_executable(${name}_replay ${A_SOURCES} ${CMAKE_SOURCE_DIR}/testing/FuzzReplayMain.cpp)
    target_link_libraries(${name}_replay PRIVATE ${A_DEPS})
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${A_CORPUS})
    math(EXPR timeout "300 * ${TW_TEST_TIMEOUT_SCALE}")
    set_tests_properties(${name}_replay PROPERTIES LABELS "${A_LABEL}" TIMEOUT ${timeout})
  endif()
  if(TW_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    list(JOIN A_CORPUS "\n" corpus)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/${name}.run CONTENT "$<TARGET_FILE:${name}>\n${corpus}\n")
  endif()
endfunction()

# tw_soname(<variable> <library file>)
#   The shared-object name of a library file (libtiff.so -> "libtiff.so.6"), for the sources
#   that load a library by its name when it is first needed (platform/system/LibraryByName.h).
#   A library whose name cannot be read stops the configuration.
function(tw_soname variable file)
  set(soname "")
  if(file)
    execute_process(COMMAND objdump -p "${file}" OUTPUT_VARIABLE dump ERROR_QUIET)
    string(REGEX MATCH "SONAME +([^ \n]+)" match "${dump}")
    set(soname "${CMAKE_MATCH_1}")
  endif()
  if(NOT soname)
    message(FATAL_ERROR "The shared-object name of ${file} could not be read")
  endif()
  set(${variable} "${soname}" PARENT_SCOPE)
endfunction()
