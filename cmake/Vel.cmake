# Build helpers shared by every folder.

# vel_shared_library(NAME SOURCES...): a library of the program folder, found
# by its users through their $ORIGIN run path.
function(vel_shared_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VEL_BIN_DIR}
    INSTALL_RPATH "$ORIGIN")
endfunction()

# vel_static_library(NAME SOURCES...): source compiled into several
# deliverables; hidden symbols, so that every module keeps its own singletons.
function(vel_static_library name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# vel_plugin(NAME FOLDER SOURCES...): a plug-in library below the program
# folder, e.g. Plugin/Vel.Customer/VelCustomer.so.
function(vel_plugin name folder)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${VEL_BIN_DIR}/${folder}
    INSTALL_RPATH "$ORIGIN:$ORIGIN/../.."
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# vel_executable(NAME SOURCES...): a program of the program folder.
function(vel_executable name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VEL_BIN_DIR}
    INSTALL_RPATH "$ORIGIN")
endfunction()

# vel_test(NAME SOURCES... LIBS libs... [SHARDS n] [TIMEOUT s]): one GoogleTest
# program, run by ctest. Test programs live outside the program folder and find
# its libraries through their run path. A long program runs as n shards side by
# side, each taking every n-th test.
function(vel_test name)
  if(NOT VEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT;SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vel_testing ${T_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VEL_TEST_DIR}
    INSTALL_RPATH "${VEL_BIN_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  # Every test program keeps its left files for the secret scan, which ctest
  # runs after all of them (platform/testing/CMakeLists.txt).
  set(env "QT_QPA_PLATFORM=offscreen;VEL_BIN_DIR=${VEL_BIN_DIR};VEL_SOURCE_DIR=${CMAKE_SOURCE_DIR};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0;VEL_SECRET_SCAN_DIR=${CMAKE_BINARY_DIR}/secret-scan")
  if(T_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${VEL_TEST_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}" FIXTURES_REQUIRED VelSecretScan)
  else()
    math(EXPR last "${T_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}_${i} COMMAND ${name} WORKING_DIRECTORY ${VEL_TEST_DIR})
      set_tests_properties(${name}_${i} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}" FIXTURES_REQUIRED VelSecretScan)
    endforeach()
  endif()
endfunction()
