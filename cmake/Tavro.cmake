# tavro_library(<target> [DEPS ...] [PRIVATE_DEPS ...]): one shared library from every
# .cpp of the calling folder (recursively). Headers are included from the source root,
# e.g. #include "platform/rtl/Variant.h".
function(tavro_library target)
  cmake_parse_arguments(A "QT" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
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
  if(A_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# tavro_test(<name> [DEPS ...] [QT]): one GoogleTest executable from every .cpp of the
# calling folder. QT tests get a main() that creates a QApplication on the offscreen platform.
function(tavro_test name)
  cmake_parse_arguments(A "QT" "" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # Test discovery runs the binary without the test environment: the source root is compiled in too.
  target_compile_definitions(${name} PRIVATE TAVRO_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  if(A_QT)
    target_link_libraries(${name} PRIVATE ${A_DEPS} tavro_test_qtmain GTest::gtest Qt6::Widgets Qt6::Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gtest)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TAVRO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               LABELS "${A_LABELS}")
endfunction()
