# Helpers that keep every deliverable's CMakeLists.txt a few declarative lines.
#
# The program folder is ${KELO_BIN_DIR}: the Kelo binary, every shared library and plug-in
# (as <Name>.so, no "lib" prefix) and the test programs all land there, so that the module
# layer finds plug-ins beside the running binary, as it will in an installed Kelo.

set(KELO_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${KELO_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${KELO_BIN_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH "${KELO_BIN_DIR}")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The class library keeps the per-class Create overloads of the API it stands in for; each
  # hides the window's general Create on purpose.
  add_compile_options(-Wno-overloaded-virtual)
endif()
if(KELO_SANITIZE OR KELO_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KELO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KELO_FUZZ builds the fuzz entry points with libFuzzer: configure with Clang")
  endif()
  # Every library the entry points reach is instrumented for coverage; only the fuzzers link the
  # engine (kelo_fuzzer).
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(kelo_fuzzers)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "")
endif()

function(_kelo_common target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# kelo_static(Name SOURCES ... [LINKS ...]): code compiled into other deliverables.
function(kelo_static name)
  cmake_parse_arguments(K "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  _kelo_common(${name})
  if(K_LINKS)
    target_link_libraries(${name} PUBLIC ${K_LINKS})
  endif()
endfunction()

# kelo_library(Name SOURCES ... [LINKS ...]): a shared library built as <Name>.so.
function(kelo_library name)
  cmake_parse_arguments(K "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} SHARED ${K_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  _kelo_common(${name})
  if(K_LINKS)
    target_link_libraries(${name} PUBLIC ${K_LINKS})
  endif()
endfunction()

# kelo_plugin(Name SOURCES ... [LINKS ...]): a module loaded at run time by name, <Name>.so.
function(kelo_plugin name)
  cmake_parse_arguments(K "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} MODULE ${K_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  _kelo_common(${name})
  if(K_LINKS)
    target_link_libraries(${name} PRIVATE ${K_LINKS})
  endif()
endfunction()

# kelo_no_undefined(target): a shared object must name every library it needs. Clang links the
# sanitizer runtimes into the program only, so a sanitized shared object built with Clang leaves
# their symbols to the program and cannot be held to this.
function(kelo_no_undefined target)
  if(NOT ((KELO_SANITIZE OR KELO_FUZZ) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# kelo_program(Name SOURCES ... [LINKS ...])
function(kelo_program name)
  cmake_parse_arguments(K "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  _kelo_common(${name})
  if(K_LINKS)
    target_link_libraries(${name} PRIVATE ${K_LINKS})
  endif()
endfunction()

# kelo_test(Name SOURCES ... [LINKS ...] [LABELS ...] [DEPENDS targets...])
# A GoogleTest program in the program folder; GUI tests carry the label "gui" and run under
# xvfb-run when no display is set. DEPENDS names plug-ins the test loads at run time.
function(kelo_test name)
  if(NOT KELO_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "" "" "SOURCES;LINKS;LABELS;DEPENDS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  _kelo_common(${name})
  target_link_libraries(${name} PRIVATE ${K_LINKS} KeloTesting GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KELO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  if(K_DEPENDS)
    add_dependencies(${name} ${K_DEPENDS})
  endif()
  set(cmd $<TARGET_FILE:${name}>)
  if("gui" IN_LIST K_LABELS)
    set(cmd ${PROJECT_SOURCE_DIR}/tools/with-display $<TARGET_FILE:${name}>)
  endif()
  add_test(NAME ${name} COMMAND ${cmd} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KELO_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 600)
  if(K_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${K_LABELS}")
  endif()
endfunction()

# kelo_benchmark(Name SOURCES ... [LINKS ...]): a Google Benchmark program (not a test).
function(kelo_benchmark name)
  if(NOT KELO_BENCHMARKS)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(K "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  _kelo_common(${name})
  target_link_libraries(${name} PRIVATE ${K_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kelo_fuzzer(Name SOURCES ... [LINKS ...] CORPUS folder): a fuzz entry point
# (LLVMFuzzerTestOneInput) linked with libFuzzer, built only with KELO_FUZZ and only by the
# target kelo_fuzzers. The name and the corpus folder go into fuzzers.txt in the build folder,
# where tools/fuzz finds what to run.
function(kelo_fuzzer name)
  if(NOT KELO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(K "" "CORPUS" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${K_SOURCES})
  _kelo_common(${name})
  target_link_libraries(${name} PRIVATE ${K_LINKS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(kelo_fuzzers ${name})
  file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt
       "${name} ${CMAKE_CURRENT_SOURCE_DIR}/${K_CORPUS}\n")
endfunction()
