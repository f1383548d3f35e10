# Sources named *_windows.cpp build only for Windows, *_posix.cpp only elsewhere.
function(vexa_platform_sources out)
  if(WIN32)
    list(FILTER ${out} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${out} EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${out} ${${out}} PARENT_SCOPE)
endfunction()

# One library per source folder: every .cpp directly in the folder is part of it, but those
# named after PROGRAM_ONLY, which the program itself compiles (tests do not get them).
# vexa_library(<target> [DEPS <targets...>] [PROGRAM_ONLY <files...>])
function(vexa_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PROGRAM_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file ${ARG_PROGRAM_ONLY})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  vexa_platform_sources(sources)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest executable per test folder: every .cpp directly in the folder.
# vexa_test(<target> LABEL <label> [DEPS <targets...>])
function(vexa_test target)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  vexa_platform_sources(sources)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE vexa_test_support ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    VEXA_BINARY="$<TARGET_FILE:vexa>"
    VEXA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # Only the tests that run the plugin binary need it built first.
  if(ARG_LABEL STREQUAL "cli")
    add_dependencies(${target} vexa)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()

# Adds each listed folder (relative to the current one); a listed folder without a
# CMakeLists.txt is a mistake in the list and stops the configuration.
function(vexa_subdirs)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} is listed but has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()
