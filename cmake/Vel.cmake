# Build helpers shared by every folder.

# vel_shared_library(NAME SOURCES...): a library of the program folder, found
# by its users through their $ORIGIN run path. Its sources are compiled once,
# into the object library NAME_objects; the shared library and its static form
# NAME_static (for the updater, which must keep running whatever an update puts
# into the program folder) are both made of those objects. What the folder's
# CMakeLists gives NAME (sources, include folders, definitions, libraries) is
# handed to the objects and, with every library of the suite taken in its
# static form, to NAME_static when that folder is done.
function(vel_shared_library name)
  add_library(${name}_objects OBJECT ${ARGN})
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects> $<TARGET_OBJECTS:vel_version_mark>)
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VEL_BIN_DIR}
    INSTALL_RPATH "$ORIGIN")
  add_library(${name}_static STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${name}_objects>)
  set_property(GLOBAL APPEND PROPERTY VEL_SHARED_LIBRARIES ${name})
  install(TARGETS ${name} LIBRARY DESTINATION . COMPONENT programs)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vel_finish_shared_library ${name})")
endfunction()

# Runs at the end of the folder that made the library NAME.
function(vel_finish_shared_library name)
  get_target_property(sources ${name} SOURCES)
  set(own)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "^\\$<TARGET_OBJECTS:")
      list(APPEND own ${src})
    endif()
  endforeach()
  if(own)
    target_sources(${name}_objects PRIVATE ${own})
    set_property(TARGET ${name} PROPERTY SOURCES "$<TARGET_OBJECTS:${name}_objects>;$<TARGET_OBJECTS:vel_version_mark>")
  endif()
  foreach(prop INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(value ${name} ${prop})
    if(value)
      set_property(TARGET ${name}_objects APPEND PROPERTY ${prop} ${value})
    endif()
  endforeach()
  get_target_property(libs ${name} LINK_LIBRARIES)
  if(NOT libs)
    set(libs)
  endif()
  # The objects are compiled with what the libraries offer their users.
  target_link_libraries(${name}_objects PRIVATE ${libs})
  get_property(suite GLOBAL PROPERTY VEL_SHARED_LIBRARIES)
  set(static_libs)
  foreach(lib IN LISTS libs)
    if(lib IN_LIST suite)
      list(APPEND static_libs ${lib}_static)
    else()
      list(APPEND static_libs ${lib})
    endif()
  endforeach()
  target_link_libraries(${name}_static PUBLIC ${static_libs})
  foreach(prop INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(value ${name} ${prop})
    if(value)
      set_property(TARGET ${name}_static APPEND PROPERTY ${prop} ${value})
    endif()
  endforeach()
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
  add_library(${name} MODULE ${ARGN} $<TARGET_OBJECTS:vel_version_mark>)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${VEL_BIN_DIR}/${folder}
    INSTALL_RPATH "$ORIGIN:$ORIGIN/../.."
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Plug-ins made only for the tests stay out of an installed folder.
  if(NOT name MATCHES "Test")
    install(TARGETS ${name} LIBRARY DESTINATION ${folder} COMPONENT plugins)
  endif()
endfunction()

# vel_executable(NAME SOURCES...): a program of the program folder. Each one
# carries the suite's version in its file (VersionMark.cpp.in), which
# CUtil::GetMainVersion reads. The benchmarks and soak tools below tools/ are
# not installed; the report designer is.
function(vel_executable name)
  add_executable(${name} ${ARGN} $<TARGET_OBJECTS:vel_version_mark>)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VEL_BIN_DIR}
    INSTALL_RPATH "$ORIGIN")
  # Named by the program itself, the allocator comes before the C library in
  # the search order, so the libraries and plug-ins allocate through it too.
  if(TARGET PkgConfig::JEMALLOC)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:vel_malloc_conf>)
    target_link_libraries(${name} PRIVATE PkgConfig::JEMALLOC)
  endif()
  if(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/tools/" OR name IN_LIST VEL_INSTALLED_TOOLS)
    install(TARGETS ${name} RUNTIME DESTINATION . COMPONENT programs)
  endif()
endfunction()

set(VEL_INSTALLED_TOOLS VelRptDesign)

# The version mark of every program: one object, compiled once.
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionMark.cpp.in ${CMAKE_BINARY_DIR}/generated/VersionMark.cpp @ONLY)
add_library(vel_version_mark OBJECT ${CMAKE_BINARY_DIR}/generated/VersionMark.cpp)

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
    add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/run-test.sh $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${VEL_TEST_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}" FIXTURES_REQUIRED VelSecretScan)
  else()
    math(EXPR last "${T_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}_${i} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/run-test.sh $<TARGET_FILE:${name}>
        WORKING_DIRECTORY ${VEL_TEST_DIR})
      set_tests_properties(${name}_${i} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}" FIXTURES_REQUIRED VelSecretScan)
    endforeach()
  endif()
endfunction()

# vel_unity_groups(DIR): with VEL_UNITY_BUILD, puts the C++ sources of every
# target below DIR into batches of VEL_UNITY_BATCH. Sources are batched only
# with sources that open the same namespaces (`using namespace x;`, or
# `using x::y;` at file scope), since such a line stays in force for every
# later source of a batch and would make two helpers of one name ambiguous.
function(vel_unity_groups dir)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vel_unity_groups(${sub})
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(unity ${t} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(srcdir ${t} SOURCE_DIR)
    set(keys)
    foreach(src IN LISTS srcs)
      if(NOT src MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${srcdir} OUTPUT_VARIABLE path)
      get_source_file_property(defs ${path} TARGET_DIRECTORY ${t} COMPILE_DEFINITIONS)
      get_source_file_property(skip ${path} TARGET_DIRECTORY ${t} SKIP_UNITY_BUILD_INCLUSION)
      if(defs OR skip OR NOT EXISTS ${path})
        continue()
      endif()
      file(STRINGS ${path} lines REGEX "^([ \t]*using namespace |using )[A-Za-z0-9_:]+;")
      set(opened)
      foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*using namespace ([A-Za-z0-9_:]+)")
          list(APPEND opened ${CMAKE_MATCH_1})
        elseif(line MATCHES "^using ([A-Za-z0-9_:]+)::[A-Za-z0-9_]+")
          list(APPEND opened ${CMAKE_MATCH_1})
        endif()
      endforeach()
      list(SORT opened)
      list(REMOVE_DUPLICATES opened)
      string(REPLACE ";" "+" key "${opened}")
      string(REPLACE "::" "_" key "${key}")
      if(key STREQUAL "")
        set(key "plain")
      endif()
      list(APPEND keys ${key})
      list(APPEND sources_${key} ${path})
    endforeach()
    if(NOT keys)
      continue()
    endif()
    list(REMOVE_DUPLICATES keys)
    foreach(key IN LISTS keys)
      set(n 0)
      set(batch 0)
      foreach(path IN LISTS sources_${key})
        set_property(SOURCE ${path} TARGET_DIRECTORY ${t} PROPERTY UNITY_GROUP "${key}_${batch}")
        math(EXPR n "${n} + 1")
        if(n EQUAL VEL_UNITY_BATCH)
          set(n 0)
          math(EXPR batch "${batch} + 1")
        endif()
      endforeach()
      unset(sources_${key})
    endforeach()
    set_target_properties(${t} PROPERTIES UNITY_BUILD_MODE GROUP)
  endforeach()
endfunction()

# The install step lays out a program folder as build/bin holds it, in the
# user's own folder (scripts/install.sh): the program writes its database
# there and the updater replaces files there. Installing refuses while a
# VelClient of that folder runs; the programs, libraries and plug-ins are
# installed by the functions above, the rest by vel_install_program_files.
set(vel_refuse_running [[
  execute_process(COMMAND sh -c "for p in /proc/[0-9]*/exe; do readlink \"$p\" 2>/dev/null; done"
                  OUTPUT_VARIABLE vel_running)
  string(REPLACE "\n" ";" vel_running "${vel_running}")
  foreach(exe IN LISTS vel_running)
    if(exe STREQUAL "${CMAKE_INSTALL_PREFIX}/VelClient" OR exe STREQUAL "${CMAKE_INSTALL_PREFIX}/VelClient (deleted)")
      message(FATAL_ERROR "VelClient of ${CMAKE_INSTALL_PREFIX} is running: close it before installing.")
    endif()
  endforeach()
]])
foreach(component programs plugins data)
  install(CODE "${vel_refuse_running}" COMPONENT ${component})
endforeach()

# vel_install_program_files(): the drawn pictures, the import templates and
# the texts beside the program are installed over the old ones; a shipped
# print template goes into Report/ only where none of that name is, so that
# a shop's edited template stays. Nothing the program writes (VelDB.db*,
# PrintDB.db, the ini files, logs, update/, userPicFolder/ ...) comes from
# the build, so installing again never touches it.
function(vel_install_program_files)
  foreach(folder images mainframe ImportTemplate)
    install(DIRECTORY ${VEL_BIN_DIR}/${folder} DESTINATION . COMPONENT data
            PATTERN ".skin-stamp" EXCLUDE)
  endforeach()
  file(GLOB texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/client/files/*.txt)
  install(FILES ${texts} DESTINATION . COMPONENT data)
  install(CODE "set(vel_report_source \"${VEL_BIN_DIR}/Report\")" COMPONENT data)
  install(CODE [[
    set(dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/Report")
    file(MAKE_DIRECTORY "${dest}")
    file(GLOB templates "${vel_report_source}/*.grf")
    foreach(t IN LISTS templates)
      get_filename_component(n "${t}" NAME)
      if(NOT EXISTS "${dest}/${n}")
        file(COPY "${t}" DESTINATION "${dest}")
        message(STATUS "Installing: ${dest}/${n}")
      endif()
    endforeach()
  ]] COMPONENT data)
endfunction()
