# Build helpers shared by every subsystem folder.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Third-party headers (Qt, GoogleTest, the codec libraries) come in as system includes, so their warnings stay
# out of this: it holds our own code only.
if(SORVA_WERROR)
  add_compile_options(-Werror)
endif()
if(SORVA_SANITIZE AND SORVA_TSAN)
  message(FATAL_ERROR "SORVA_SANITIZE and SORVA_TSAN cannot share a build: use two build folders")
endif()
if(SORVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SORVA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# A fuzz build instruments every library, so the fuzzers see the coverage of the code they drive.
if(SORVA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(SORVA_SOURCE_ROOT "${CMAKE_SOURCE_DIR}/src")

# The layers of src/ (src/layers.txt): for each folder the folders it may include, "*" for any. Each row
# becomes SORVA_LAYER_<folder> (a list); the rows in the order they are written become SORVA_LAYER_ROWS.
set(SORVA_LAYERS_FILE "${SORVA_SOURCE_ROOT}/layers.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${SORVA_LAYERS_FILE}")
file(STRINGS "${SORVA_LAYERS_FILE}" sorva_layer_lines)
set(SORVA_LAYER_ROWS)
foreach(sorva_layer_line IN LISTS sorva_layer_lines)
  string(REGEX REPLACE "#.*" "" sorva_layer_line "${sorva_layer_line}")
  if(sorva_layer_line MATCHES "^[ \t]*([a-z0-9_]+)[ \t]*:(.*)$")
    set(sorva_layer_folder "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" sorva_layer_uses)
    separate_arguments(sorva_layer_uses UNIX_COMMAND "${sorva_layer_uses}")
    set(SORVA_LAYER_${sorva_layer_folder} ${sorva_layer_uses})
    list(APPEND SORVA_LAYER_ROWS ${sorva_layer_folder})
  endif()
endforeach()

# sorva_add_subsystem(NAME DEPS ...): a static library "sorva_<NAME>" from the .cpp files of the folder
# (without its ui/ folder), linked against the libraries of the folders its row in src/layers.txt lists
# (SORVA_CORE_SUBSYSTEMS names the folders that have one) and against DEPS (outside libraries).
function(sorva_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT name IN_LIST SORVA_LAYER_ROWS)
    message(FATAL_ERROR "src/layers.txt has no row for src/${name}/: add one with the folders it may include")
  endif()
  set(uses ${SORVA_LAYER_${name}})
  if(uses STREQUAL "*")
    set(uses ${SORVA_CORE_SUBSYSTEMS})
    list(REMOVE_ITEM uses ${name})
  endif()
  set(layer_libs)
  foreach(use IN LISTS uses)
    if(use IN_LIST SORVA_CORE_SUBSYSTEMS AND EXISTS "${SORVA_SOURCE_ROOT}/${use}/CMakeLists.txt")
      list(APPEND layer_libs sorva_${use})
    endif()
  endforeach()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER srcs EXCLUDE REGEX "/ui/")
  add_library(sorva_${name} STATIC ${srcs})
  target_include_directories(sorva_${name} PUBLIC "${SORVA_SOURCE_ROOT}")
  target_link_libraries(sorva_${name} PUBLIC ${layer_libs} ${ARG_DEPS})
  target_compile_definitions(sorva_${name} PUBLIC QT_NO_KEYWORDS)
  # What the layering test compares with the table: the project libraries named in DEPS besides the table's.
  set(declared)
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^sorva_")
      list(APPEND declared ${dep})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY SORVA_DECLARED_LINKS "${name}:${declared}")
endfunction()

# sorva_add_fuzzer(NAME SOURCES ... LIBS ... CORPUS dir): with SORVA_FUZZ and clang a libFuzzer binary
# "fuzz_<NAME>"; always a replay binary "replay_<NAME>" and a CTest test that feeds it every file of the
# regression corpus, so what the fuzzer once found is checked under the sanitizers on every run.
function(sorva_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(SORVA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endif()
  # The replays run single-threaded: the ThreadSanitizer build leaves them to the AddressSanitizer one.
  if(SORVA_TESTS AND NOT SORVA_TSAN)
    add_executable(replay_${name} ${ARG_SOURCES} "${CMAKE_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp")
    target_link_libraries(replay_${name} PRIVATE ${ARG_LIBS} sorva_testsupport)
    add_test(NAME fuzz_replay_${name} COMMAND replay_${name} "${ARG_CORPUS}")
  endif()
endfunction()
