# In fuzz builds, code the fuzz targets reach is instrumented for coverage.
function(corvane_fuzz_coverage target)
  if(CORVANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# One static library per subsystem folder, built from every .cpp in it and its
# sub-folders (engine/gfx, host/machine, ...). Dependencies name the layers it
# stands on, so a test links only what it needs.
function(corvane_library name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(corvane_${name} STATIC ${_srcs})
  # A few files compile as one unit: most of a small file's compile time is
  # spent reading the same headers. Names local to a file must therefore
  # differ from those of the other files in its folder.
  set_target_properties(corvane_${name} PROPERTIES UNITY_BUILD ${CORVANE_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  target_include_directories(corvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  corvane_fuzz_coverage(corvane_${name})
  if(ARGN)
    target_link_libraries(corvane_${name} PUBLIC ${ARGN})
  endif()
endfunction()

# One GoogleTest program per test folder: every .cpp in it, linked with the
# given libraries.
function(corvane_test name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A folder may leave some of its files out of a build (a regular expression).
  if(CORVANE_TEST_EXCLUDE)
    list(FILTER _srcs EXCLUDE REGEX "${CORVANE_TEST_EXCLUDE}")
  endif()
  if(NOT _srcs)
    return()
  endif()
  add_executable(test_${name} ${_srcs})
  # A folder's test files compile as one unit: under the sanitizers each file
  # spent most of its time generating the same framework and library code
  # again. So names local to a test file must differ from every other file's
  # in the folder; helpers they share go in a header.
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  # GCC takes the included test files for headers and warns at every fixture
  # in an anonymous namespace.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(test_${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest_main)
  # The tests' own code builds unoptimised in debug builds: a third less
  # compile time, and the code under test keeps the libraries' level.
  target_compile_options(test_${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  # Every test file starts from one precompiled header of the test framework,
  # the standard library and the engine's most used headers: most of a test
  # file's compile time is spent reading them. Folders below the engine set
  # CORVANE_TEST_PCH to a header of their own.
  if(NOT CORVANE_TEST_PCH)
    set(CORVANE_TEST_PCH ${PROJECT_SOURCE_DIR}/tests/support/TestPch.h)
  endif()
  target_precompile_headers(test_${name} PRIVATE ${CORVANE_TEST_PCH})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools)
  set(_env "CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};CORVANE_BINARY_DIR=${PROJECT_BINARY_DIR}")
  # The program runs as a few ctest entries, GoogleTest's shards of it: under
  # the sanitizers starting a process costs more than most tests, so one per
  # test would spend most of the run starting them. One test alone:
  # test_NAME --gtest_filter=Suite.Name.
  set(_filter "")
  # A suite named in CORVANE_TEST_ONE_PROCESS (a list) shares costly set-up
  # among its tests (SetUpTestSuite), so it runs whole in an entry of its own.
  if(CORVANE_TEST_ONE_PROCESS)
    set(_excluded "")
    foreach(_suite IN LISTS CORVANE_TEST_ONE_PROCESS)
      list(APPEND _excluded "${_suite}.*")
      add_test(NAME ${name}.${_suite} COMMAND test_${name} --gtest_filter=${_suite}.*)
      set_tests_properties(${name}.${_suite} PROPERTIES ENVIRONMENT "${_env}")
    endforeach()
    list(JOIN _excluded ":" _excluded)
    set(_filter "--gtest_filter=-${_excluded}")
  endif()
  # A folder whose tests are few but long sets CORVANE_TEST_FOLDER_SHARDS to
  # spread them over more entries.
  set(_shards ${CORVANE_TEST_SHARDS})
  if(CORVANE_TEST_FOLDER_SHARDS)
    set(_shards ${CORVANE_TEST_FOLDER_SHARDS})
  endif()
  math(EXPR _last "${_shards} - 1")
  foreach(_shard RANGE 0 ${_last})
    add_test(NAME ${name}.${_shard} COMMAND test_${name} ${_filter})
    set_tests_properties(${name}.${_shard} PROPERTIES ENVIRONMENT
                         "${_env};GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_shard}")
  endforeach()
endfunction()
