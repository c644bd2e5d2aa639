# Debug information of the optimised build. Line tables (-g1) are what backtraces, the
# sanitizers' reports and stepping through a crash need; the full information (-g) of every
# local and type made the compiler's and the linker's work far larger. TAVRO_DEBUG_INFO=full
# puts -g back.
set(TAVRO_DEBUG_INFO lines CACHE STRING "Debug information of RelWithDebInfo: lines (-g1) or full (-g)")
set_property(CACHE TAVRO_DEBUG_INFO PROPERTY STRINGS lines full)
if(TAVRO_DEBUG_INFO STREQUAL "lines")
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()

# Linking: lld when present (scripts/setup installs it). Most executables are test programs
# that link the big shared libraries; GNU ld spent seconds on each.
option(TAVRO_LLD "Link with lld when the compiler accepts -fuse-ld=lld" ON)
if(TAVRO_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld TAVRO_HAS_LLD)
  if(TAVRO_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Precompiled headers: the standard library, Qt and GoogleTest headers, compiled once per
# target of many files (TAVRO_PCH=ON; CMake's CMAKE_DISABLE_PRECOMPILE_HEADERS turns them
# off again). Only outside headers go in: a change to our own headers rebuilds what includes them,
# never every file of a target. With full debug information (-g) the header was 170-200 MB and
# files built on it took as long as without; with line tables (-g1) it is 136-159 MB, made in
# about 21 processor-seconds per target, and files built on it took 8-51 % less (five module
# and test files: 17.2 s -> 8.4 s, 14.9 -> 12.7, 16.3 -> 15.0, 21.3 -> 14.3, 22.5 -> 19.8;
# GCC 12, RelWithDebInfo, a loaded machine). Still off by default until every test file is known
# to build on it.
# GCC falls back to the header's text where a file's own options differ from its target's;
# clang refuses the header then, so clang builds (the fuzz targets) always go without.
option(TAVRO_PCH "Precompile the standard, Qt and GoogleTest headers of each large target (GCC)" OFF)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TAVRO_PCH OFF)
endif()
set(TAVRO_PCH_MIN_SOURCES 20 CACHE STRING "Source files a target needs to take a precompiled header")
set(TAVRO_PCH_STD <algorithm> <functional> <map> <memory> <optional> <set> <string> <vector>)
set(TAVRO_PCH_QT <QByteArray> <QDateTime> <QObject> <QString> <QStringList> <QVariant>)
set(TAVRO_PCH_WIDGETS <QApplication> <QWidget>)

# Unity builds: the files of a large target compiled in batches, so the standard, Qt and
# GoogleTest headers and their template instances are compiled once per batch instead of once
# per file (about three times less work for the test programs). A file whose own names clash
# with another's (helpers of the same name in anonymous namespaces) goes in the target's
# UNITY_SKIP list and is compiled alone.
option(TAVRO_UNITY "Unity builds of the platform libraries, the module and the test programs" ON)
set(TAVRO_UNITY_BATCH 8 CACHE STRING "Files per unity source")

function(tavro_unity target)
  if(NOT TAVRO_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVRO_UNITY_BATCH})
  foreach(f ${ARGN})
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${f} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# The test programs' own sources are compiled for the compiler's speed: they are a small part of
# what a test runs (the libraries they test keep the build type's optimisation), and -Og compiles
# them in about 60 % of -O2's time (GCC 12, a large unity source of test_module: 49.8 s -> 29.2 s).
set(TAVRO_TEST_OPTIMISATION -Og CACHE STRING "Optimisation of the test programs' own sources in optimised builds (empty: the build type's)")

function(tavro_test_optimisation target)
  if(TAVRO_TEST_OPTIMISATION)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${TAVRO_TEST_OPTIMISATION}>)
  endif()
endfunction()

# tavro_pch(<target> <level> [TEST]): level is STD, QT (Qt Core) or WIDGETS; TEST adds
# GoogleTest.
function(tavro_pch target level)
  if(NOT TAVRO_PCH)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS TAVRO_PCH_MIN_SOURCES)
    return()
  endif()
  set(headers ${TAVRO_PCH_STD})
  if(level STREQUAL "QT" OR level STREQUAL "WIDGETS")
    list(APPEND headers ${TAVRO_PCH_QT})
  endif()
  if(level STREQUAL "WIDGETS")
    list(APPEND headers ${TAVRO_PCH_WIDGETS})
  endif()
  if("TEST" IN_LIST ARGN)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# The Qt a target builds on, from what it links: widgets, Qt Core (directly or through our
# libraries that expose it), or none.
function(tavro_qt_level out)
  set(level STD)
  foreach(dep ${ARGN})
    if(dep MATCHES "^Qt6::(Widgets|PrintSupport)$" OR dep MATCHES "^tavro_(ui|report|vendor|module|serial)$")
      set(${out} WIDGETS PARENT_SCOPE)
      return()
    elseif(dep MATCHES "^Qt6::" OR dep MATCHES "^tavro_(rtl|data|net|files|pix)$")
      set(level QT)
    endif()
  endforeach()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# tavro_library(<target> [DEPS ...] [PRIVATE_DEPS ...]): one shared library from every
# .cpp of the calling folder (recursively). Headers are included from the source root,
# e.g. #include "platform/rtl/Variant.h".
function(tavro_library target)
  cmake_parse_arguments(A "QT;UNITY" "" "DEPS;PRIVATE_DEPS;EXCLUDE;UNITY_SKIP" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_library(${target} SHARED ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(A_UNITY)
    tavro_unity(${target} ${A_UNITY_SKIP})
  endif()
  if(A_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    tavro_pch(${target} WIDGETS)
  else()
    tavro_qt_level(level ${A_DEPS} ${A_PRIVATE_DEPS})
    tavro_pch(${target} ${level})
  endif()
endfunction()

# tavro_test(<name> [DEPS ...] [QT]): one GoogleTest executable from every .cpp of the
# calling folder. QT tests get a main() that creates a QApplication on the offscreen platform.
function(tavro_test name)
  cmake_parse_arguments(A "QT" "" "DEPS;LABELS;UNITY_SKIP" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # Test discovery runs the binary without the test environment: the source root is compiled in
  # too, but only into the files that name it, so that the other objects stay alike in every
  # checkout and a second tree finds them in the compiler cache.
  foreach(src ${srcs})
    if(src MATCHES "\\.cpp$")
      file(STRINGS ${src} names_root REGEX "TAVRO_SOURCE_ROOT" LIMIT_COUNT 1)
      if(names_root)
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS TAVRO_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
      endif()
    endif()
  endforeach()
  if(A_QT)
    target_link_libraries(${name} PRIVATE ${A_DEPS} tavro_test_qtmain GTest::gtest Qt6::Widgets Qt6::Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    tavro_pch(${name} WIDGETS TEST)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gtest)
    tavro_qt_level(level ${A_DEPS})
    tavro_pch(${name} ${level} TEST)
  endif()
  tavro_unity(${name} ${A_UNITY_SKIP})
  tavro_test_optimisation(${name})
  set_property(TARGET ${name} PROPERTY TAVRO_LABELS "${A_LABELS}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TAVRO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               LABELS "${A_LABELS}")
endfunction()

# tavro_slow_tests(<program> <test> ...): tests of a program that must stay slow (a real outside
# program, a very long answer) carry the `slow` label besides the program's own, so
# `ctest -LE slow` leaves them out. The program's tests are known only when ctest lists them,
# so the labels go in a file ctest reads after that list, whatever the call's place in the folder.
function(tavro_slow_tests program)
  tavro_label_tests(${program} slow ${ARGN})
endfunction()

# tavro_label_tests(<program> <label> <test> ...): the same for any label of a few tests
# (`fusos`: the time tests that scripts/test runs again under each host zone).
function(tavro_label_tests program label)
  # A deferred call reads its variables when it runs: the arguments go in as text.
  set(args "")
  foreach(a ${program} ${label} ${ARGN})
    string(APPEND args " [[${a}]]")
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _tavro_label_tests_now ${args})")
endfunction()

function(_tavro_label_tests_now program label)
  if(NOT TARGET ${program})
    return()
  endif()
  get_target_property(labels ${program} TAVRO_LABELS)
  if(NOT labels)
    set(labels "")
  endif()
  list(APPEND labels ${label})
  set(text "")
  foreach(t ${ARGN})
    string(APPEND text "set_tests_properties([=[${t}]=] PROPERTIES LABELS \"${labels}\")\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_${label}.cmake)
  file(WRITE ${file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
