# Helpers that keep every deliverable's CMakeLists.txt a few declarative lines.
#
# The program folder is ${KELO_BIN_DIR}: the Kelo binary, every shared library and plug-in
# (as <Name>.so, no "lib" prefix) and the test programs all land there, so that the module
# layer finds plug-ins beside the running binary, as it will in an installed Kelo. The modules
# that only tests load go to ${KELO_TEST_MODULES_DIR} instead: the program's driver scan loads
# every library of its folder, and a Kelo started from the build must find its own alone there.

set(KELO_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(KELO_TEST_MODULES_DIR ${KELO_BIN_DIR}/test-modules)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${KELO_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${KELO_BIN_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# Every binary finds the libraries beside it through "$ORIGIN", in the build tree as installed,
# and through nothing else: the build tree's own rpath, as CMake writes it, ends in an empty entry,
# which the dynamic loader reads as the current folder.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# ---- Unity builds --------------------------------------------------------------------------------
# Each target compiles its sources in batches, a generated file including several of them, so the
# standard library's, GoogleTest's and the toolkit's headers are parsed once a batch rather than
# once a source: most of what a build of this tree costs. The sources of one batch share one
# translation unit, so file-local names (anonymous namespaces, statics) differ between the
# sources of a target, and a source that cannot share (macros it leaves defined, includes whose
# order matters) is marked SKIP_UNITY_BUILD_INCLUSION where it is listed, with the reason.
# KELO_UNITY=OFF compiles every source on its own, as an editor's single-file build does.
option(KELO_UNITY "Compile each target's sources in batches (unity build)" ON)
set(KELO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")
option(KELO_UNITY_TESTS "Compile the test programs in batches too" ON)
# KELO_GUI_TESTS=OFF leaves out the test programs that work the windows (label "gui"): a build
# whose GUI tests no one runs (the release build's tests on a small machine) does not compile them.
option(KELO_GUI_TESTS "Build the tests that work the windows" ON)
if(KELO_UNITY)
  # Every target the tree defines after this point; the tree builds no outside project.
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KELO_UNITY_BATCH_SIZE})
endif()

add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A plug-in is unloaded when its user lets it go. GCC marks the static locals of inline
  # functions of the standard library (std::to_string's digit table, ...) as unique symbols, and
  # a library holding one can never be unloaded again.
  add_compile_options(-fno-gnu-unique)
endif()
# The test build (tools/build test, and with it CI) treats every warning as an error, so the tree
# stays warning-free with each compiler it is built with.
option(KELO_WERROR "Treat compiler warnings as errors" OFF)
if(KELO_WERROR)
  add_compile_options(-Werror)
endif()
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
  # -O1, as libFuzzer's own guide builds: a run of a few seconds an entry point loses little
  # speed, and the build of the third of the tree the entry points reach costs less than at -O2.
  add_compile_options(-O1)
  add_custom_target(kelo_fuzzers)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "")
endif()

# ---- Debug information and linking -------------------------------------------------------------
# KELO_DEBUG_INFO=full (the default) keeps full debug information for the program and its
# plug-ins, which their debug-symbol package carries; "lines" keeps line tables alone for every
# target. Tests, benchmarks, fuzzers and the code only they use get line tables in either case:
# what a sanitizer's report, a failed test's stack and a profile read, at a fraction of the
# compile time that full information (the variable tracking of an optimised build above all) and
# its links take. Debug information never changes the code the compiler makes, so a build with
# line tables runs as the full one does. The test build and CI's release build ask for lines.
set(KELO_DEBUG_INFO full CACHE STRING "Debug information: full, or lines (line tables only)")
set_property(CACHE KELO_DEBUG_INFO PROPERTY STRINGS full lines)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_kelo_line_tables -gline-tables-only)
else()
  set(_kelo_line_tables -g1)
endif()
# Only where the build type asks for debug information at all; the option comes after the build
# type's -g, and the last one counts.
set(KELO_LINE_TABLES $<$<CONFIG:Debug,RelWithDebInfo>:${_kelo_line_tables}>)
if(KELO_DEBUG_INFO STREQUAL "lines")
  add_compile_options(${KELO_LINE_TABLES})
elseif(NOT KELO_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "KELO_DEBUG_INFO is full or lines, not \"${KELO_DEBUG_INFO}\"")
endif()

# lld where it is installed: the tree links a program, its plug-ins and some hundred test
# programs, and lld links each in a fraction of the time and memory of the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KELO_HAVE_LLD)
if(KELO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Code that only tests, benchmarks and fuzzers use: the targets of tests/, bench/ and testing/.
function(_kelo_is_test_code out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "(^|/)(tests|bench|testing)(/|$)")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(_kelo_common target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  _kelo_is_test_code(test_code)
  if(test_code)
    target_compile_options(${target} PRIVATE ${KELO_LINE_TABLES})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KELO_TEST_MODULES_DIR})
    endif()
  endif()
  # In an optimised build the code under test is optimised as the user gets it; the tests' own
  # code (not the benchmarks', whose timings it would change) is compiled at -O1, which takes a
  # third less time than -O2 for the long test bodies that the test macros make.
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "(^|/)tests(/|$)")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
  endif()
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

# kelo_test(Name SOURCES ... [ALONE sources...] [LINKS ...] [LABELS ...] [DEPENDS targets...])
# A GoogleTest program in the program folder: one a folder, with all the folder's test sources,
# one a line, so that a new test file is one more line (a folder may keep a second program where
# the first cannot hold its tests: one under a display beside one without, a different main).
# GUI tests carry the label "gui", run under a private display and fail on a warning or critical
# of the toolkit. DEPENDS names plug-ins the test loads at run time. ALONE names sources of SOURCES
# that a unity build compiles each on its own: files whose helpers share names with another file's.
#
# The program runs as one CTest entry per source file that defines tests, "Name.<file stem>"
# (a program of a single such file has the one entry "Name"): each runs the suites its file
# defines, through a GoogleTest filter read from the file when the build is configured, so that
# the entries run side by side and a failure names its file as before. A suite defined in two
# files runs in the entry of the first. kelo_test_env, kelo_test_set and kelo_test_entry below
# give the entries their environment and properties; the entries are made when the folder's
# CMakeLists.txt has been read, so these may follow kelo_test anywhere in it.
function(kelo_test name)
  if(NOT KELO_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "" "" "SOURCES;ALONE;LINKS;LABELS;DEPENDS" ${ARGN})
  if("gui" IN_LIST K_LABELS AND NOT KELO_GUI_TESTS)
    return()
  endif()
  add_executable(${name} ${K_SOURCES})
  if(K_ALONE)
    set_source_files_properties(${K_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  _kelo_common(${name})
  target_link_libraries(${name} PRIVATE ${K_LINKS} KeloTesting GTest::gtest GTest::gtest_main GTest::gmock)
  # A test program compiles its sources in batches as well (KELO_UNITY_TESTS=OFF compiles them one
  # by one): a file whose fixtures or helpers take names another file of the program uses is
  # listed under ALONE.
  if(KELO_UNITY AND KELO_UNITY_TESTS)
    # A fixture in an anonymous namespace is a file's own; in a unity batch GCC sees the source
    # as an included file and warns of the test classes that derive from it.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  else()
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  endif()
  # GoogleTest's headers come precompiled, in copies all test programs share (testing/pch). Every
  # test program is compiled for threads, as GoogleTest is, whatever it links, so that one copy
  # serves them whichever they link.
  target_compile_options(${name} PRIVATE -pthread)
  set_property(GLOBAL APPEND PROPERTY KELO_TEST_PROGRAMS ${name})
  target_compile_definitions(${name} PRIVATE
    KELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KELO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    KELO_TEST_MODULES="${KELO_TEST_MODULES_DIR}")
  if(K_DEPENDS)
    add_dependencies(${name} ${K_DEPENDS})
  endif()
  if("gui" IN_LIST K_LABELS)
    # A warning or critical of the toolkit fails the test (testing/ToolkitLogWatch.cpp).
    target_link_libraries(${name} PRIVATE KeloToolkitLogWatch)
  endif()
  # The suites of each source file.
  set(files "")
  set(taken "")
  foreach(source IN LISTS K_SOURCES)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(STRINGS ${path} lines REGEX "TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*,")
    set(suites "")
    foreach(line IN LISTS lines)
      string(REGEX MATCHALL "(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*," found "${line}")
      foreach(f IN LISTS found)
        string(REGEX REPLACE ".*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*," "\\1" suite "${f}")
        if(NOT suite IN_LIST taken)
          list(APPEND taken ${suite})
          list(APPEND suites ${suite})
        endif()
      endforeach()
    endforeach()
    if(suites)
      get_filename_component(stem ${source} NAME_WE)
      list(APPEND files ${stem})
      set_property(GLOBAL PROPERTY KELO_TEST_${name}_SUITES_${stem} ${suites})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY KELO_TEST_${name}_FILES ${files})
  set_property(GLOBAL PROPERTY KELO_TEST_${name}_LABELS ${K_LABELS})
  set_property(GLOBAL PROPERTY KELO_TEST_${name}_ENTRIES "")
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _kelo_test_entries [[${name}]])")
endfunction()

# kelo_test_env(Name [FILE stem | ENTRY entry] VAR=value...): environment of the program's entries
# (of every one, or of the entry of one source file, or of an entry of kelo_test_entry); a
# variable set twice takes the later value, so an entry's own comes after the program's.
function(kelo_test_env name)
  _kelo_test_scope(${name} scope ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KELO_TEST_${name}_ENV_${scope} ${_kelo_rest})
endfunction()

# kelo_test_set(Name [FILE stem | ENTRY entry] PROPERTY value ...): test properties
# (RESOURCE_LOCK, TIMEOUT, ...) of the program's entries, as set_tests_properties takes them.
function(kelo_test_set name)
  _kelo_test_scope(${name} scope ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KELO_TEST_${name}_PROPS_${scope} ${_kelo_rest})
endfunction()

# kelo_test_entry(Name Entry FILTER pattern): an entry of its own for the program's tests that
# pattern (a GoogleTest filter) names, which the entries of their files then leave out; two
# entries may name the same tests (the same tests under another environment).
function(kelo_test_entry name entry)
  cmake_parse_arguments(K "" "FILTER" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KELO_TEST_${name}_ENTRIES ${entry})
  set_property(GLOBAL PROPERTY KELO_TEST_${name}_FILTER_${entry} "${K_FILTER}")
  set_property(GLOBAL APPEND PROPERTY KELO_TEST_${name}_APART "${K_FILTER}")
endfunction()

macro(_kelo_test_scope name out)
  set(_kelo_rest ${ARGN})
  set(${out} ALL)
  list(LENGTH _kelo_rest _kelo_n)
  if(_kelo_n GREATER 1)
    list(GET _kelo_rest 0 _kelo_kind)
    if(_kelo_kind STREQUAL "FILE" OR _kelo_kind STREQUAL "ENTRY")
      list(GET _kelo_rest 1 ${out})
      list(REMOVE_AT _kelo_rest 0 1)
    endif()
  endif()
endmacro()

# The program's entries, once its folder is read.
function(_kelo_test_entries name)
  get_property(files GLOBAL PROPERTY KELO_TEST_${name}_FILES)
  get_property(labels GLOBAL PROPERTY KELO_TEST_${name}_LABELS)
  get_property(extra GLOBAL PROPERTY KELO_TEST_${name}_ENTRIES)
  get_property(apart GLOBAL PROPERTY KELO_TEST_${name}_APART)
  list(JOIN apart ":" apart)
  # A program that hangs shows its stacks before the runner's limit ends it (tools/watch-test).
  set(cmd ${PROJECT_SOURCE_DIR}/tools/watch-test $<TARGET_FILE:${name}>)
  if("gui" IN_LIST labels)
    set(cmd ${PROJECT_SOURCE_DIR}/tools/watch-test ${PROJECT_SOURCE_DIR}/tools/with-display
            --private $<TARGET_FILE:${name}>)
  endif()
  list(LENGTH files count)
  set(made "")
  foreach(stem IN LISTS files)
    get_property(suites GLOBAL PROPERTY KELO_TEST_${name}_SUITES_${stem})
    set(patterns "")
    foreach(suite IN LISTS suites)
      # Suites of value-parameterised tests run as <Prefix>/<Suite>.
      list(APPEND patterns "${suite}.*" "*/${suite}.*")
    endforeach()
    list(JOIN patterns ":" filter)
    if(apart)
      set(filter "${filter}-${apart}")
    endif()
    set(test ${name}.${stem})
    if(count EQUAL 1)
      set(test ${name})
    endif()
    add_test(NAME ${test} COMMAND ${cmd} --gtest_filter=${filter}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    _kelo_test_apply(${name} ${test} FILE ${stem})
    list(APPEND made ${test})
  endforeach()
  foreach(entry IN LISTS extra)
    get_property(filter GLOBAL PROPERTY KELO_TEST_${name}_FILTER_${entry})
    add_test(NAME ${entry} COMMAND ${cmd} --gtest_filter=${filter}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    _kelo_test_apply(${name} ${entry} ENTRY ${entry})
    list(APPEND made ${entry})
  endforeach()
  if(NOT made)
    message(FATAL_ERROR "kelo_test(${name}): no source file defines a test")
  endif()
endfunction()

function(_kelo_test_apply name test kind scope)
  get_property(labels GLOBAL PROPERTY KELO_TEST_${name}_LABELS)
  get_property(env GLOBAL PROPERTY KELO_TEST_${name}_ENV_ALL)
  get_property(own GLOBAL PROPERTY KELO_TEST_${name}_ENV_${scope})
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "KELO_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 600)
  if(env OR own)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${env} ${own})
  endif()
  if(labels)
    set_tests_properties(${test} PROPERTIES LABELS "${labels}")
  endif()
  # A program of windows takes several minutes on a busy machine of two cores (a person's steps,
  # each waiting for the display); the limit is there for a test that hangs.
  if("gui" IN_LIST labels)
    set_tests_properties(${test} PROPERTIES TIMEOUT 1200)
  endif()
  get_property(unset GLOBAL PROPERTY KELO_TEST_${name}_UNSET)
  foreach(variable IN LISTS unset)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${variable}=unset:")
  endforeach()
  get_property(props GLOBAL PROPERTY KELO_TEST_${name}_PROPS_ALL)
  get_property(ownProps GLOBAL PROPERTY KELO_TEST_${name}_PROPS_${scope})
  if(props OR ownProps)
    set_tests_properties(${test} PROPERTIES ${props} ${ownProps})
  endif()
  # The watch reports a hang a minute and a half before the runner's limit (half way through a
  # short one), with time left for the stacks of what hangs.
  get_test_property(${test} TIMEOUT limit)
  math(EXPR watch "${limit} - 90")
  if(limit LESS_EQUAL 180)
    math(EXPR watch "${limit} / 2")
  endif()
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT KELO_WATCH_SECONDS=${watch})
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
  # A benchmark's sources keep their own helpers, as a test program's do.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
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
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  _kelo_common(${name})
  target_link_libraries(${name} PRIVATE ${K_LINKS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(kelo_fuzzers ${name})
  file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt
       "${name} ${CMAKE_CURRENT_SOURCE_DIR}/${K_CORPUS}\n")
endfunction()

# kelo_fuzz_entry(Name SOURCES ... [LINKS ...] CORPUS folder): a fuzz entry point with its
# plain test: NameTest replays the corpus and variants of it (testing/FuzzReplayTest.cpp) under
# the sanitizers in every build, and with KELO_FUZZ the fuzzer Name is built as by kelo_fuzzer.
function(kelo_fuzz_entry name)
  cmake_parse_arguments(K "" "CORPUS" "SOURCES;LINKS" ${ARGN})
  kelo_fuzzer(${name} SOURCES ${K_SOURCES} LINKS ${K_LINKS} CORPUS ${K_CORPUS})
  if(NOT KELO_TESTS)
    return()
  endif()
  kelo_test(${name}Test SOURCES ${K_SOURCES} ${PROJECT_SOURCE_DIR}/testing/FuzzReplayTest.cpp
    LINKS ${K_LINKS})
  target_compile_definitions(${name}Test PRIVATE
    KELO_FUZZ_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/${K_CORPUS}")
endfunction()

# ---- Layers -------------------------------------------------------------------------------------
# cmake/Layers.txt gives every folder of the tree a layer; a target takes the layer of the folder
# that defines it. Once the whole tree is configured, every link between the tree's own targets is
# checked against the table: a target may link the targets of its own folder, of a lower layer,
# and of the folders of its own layer that its folder's line names; a test or benchmark may also
# link testing/. Any other link, and a target of a folder the table does not know, fails the
# configuration. tools/check-layers holds the includes to the same table.

file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/Layers.txt _kelo_layer_lines REGEX "^[ \t]*[0-9]")
set(KELO_LAYER_FOLDERS "")
foreach(_line IN LISTS _kelo_layer_lines)
  string(REGEX REPLACE "#.*" "" _line "${_line}")
  string(REGEX MATCHALL "[^ \t]+" _words "${_line}")
  list(POP_FRONT _words _layer _folder)
  list(APPEND KELO_LAYER_FOLDERS ${_folder})
  set(KELO_LAYER_OF_${_folder} ${_layer})
  set(KELO_LAYER_USES_${_folder} ${_words})
endforeach()

# The folder of the table that holds path (relative to the top): the longest one that is a prefix
# of it; empty when none is.
function(_kelo_layer_folder path out)
  set(best "")
  string(LENGTH "${best}" bestLength)
  foreach(folder IN LISTS KELO_LAYER_FOLDERS)
    if(path STREQUAL folder OR path MATCHES "^${folder}/")
      string(LENGTH "${folder}" length)
      if(length GREATER bestLength)
        set(best ${folder})
        set(bestLength ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The tree's own targets of a directory and of every directory below it.
function(_kelo_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _kelo_collect_targets(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The folder of the table and the layer of one of the tree's targets; empty for a target from
# outside the tree or from a folder the table does not know.
function(_kelo_target_layer target outFolder outLayer outIsTest)
  set(folder "")
  set(layer "")
  set(isTest FALSE)
  if(TARGET ${target})
    get_target_property(imported ${target} IMPORTED)
    get_target_property(dir ${target} SOURCE_DIR)
    if(NOT imported AND dir)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
      _kelo_layer_folder("${rel}" folder)
      if(folder)
        set(layer ${KELO_LAYER_OF_${folder}})
      endif()
      if(rel MATCHES "(^|/)(tests|bench)(/|$)")
        set(isTest TRUE)
      endif()
    endif()
  endif()
  set(${outFolder} "${folder}" PARENT_SCOPE)
  set(${outLayer} "${layer}" PARENT_SCOPE)
  set(${outIsTest} ${isTest} PARENT_SCOPE)
endfunction()

function(_kelo_check_layers)
  _kelo_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(broken "")
  foreach(target IN LISTS targets)
    # Custom targets (the one that builds the fuzz entry points) link nothing.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    _kelo_target_layer(${target} folder layer isTest)
    if(NOT folder)
      get_target_property(dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
      list(APPEND broken "  ${target} (${rel}): the folder has no layer")
      continue()
    endif()
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${target} LINK_LIBRARIES)
      list(APPEND links ${own})
    endif()
    list(REMOVE_DUPLICATES links)
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "^\\$<" OR NOT TARGET "${link}")
        continue()
      endif()
      _kelo_target_layer(${link} linkFolder linkLayer linkIsTest)
      if(NOT linkFolder OR linkFolder STREQUAL folder OR linkLayer LESS layer)
        continue()
      endif()
      if(linkLayer EQUAL layer AND linkFolder IN_LIST KELO_LAYER_USES_${folder})
        continue()
      endif()
      if(isTest AND linkFolder STREQUAL "testing")
        continue()
      endif()
      list(APPEND broken
           "  ${target} (${folder}, layer ${layer}) links ${link} (${linkFolder}, layer ${linkLayer})")
    endforeach()
  endforeach()
  if(broken)
    list(JOIN broken "\n" text)
    message(FATAL_ERROR "Targets and links that break the layering of cmake/Layers.txt:\n${text}")
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _kelo_check_layers)

# kelo_without_display(Name...): the program's tests run with no display named, as a
# command-line program runs on a machine without one.
function(kelo_without_display)
  foreach(name IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY KELO_TEST_${name}_UNSET DISPLAY WAYLAND_DISPLAY)
  endforeach()
endfunction()
