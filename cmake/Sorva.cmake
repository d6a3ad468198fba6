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

# sorva_add_subsystem(NAME DEPS ...): a static library "sorva_<NAME>" from the .cpp files of the folder
# (recursively), leaving out its "ui/" folders (the widgets, built into sorva_ui).
function(sorva_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER srcs EXCLUDE REGEX "/ui/")
  add_library(sorva_${name} STATIC ${srcs})
  target_include_directories(sorva_${name} PUBLIC "${SORVA_SOURCE_ROOT}")
  target_link_libraries(sorva_${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(sorva_${name} PUBLIC QT_NO_KEYWORDS)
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
