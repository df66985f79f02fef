# -DPRISMORA_SANITIZE=ON: everything (game, tools, tests) is built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the program that hit it. scripts/sanitize makes
# such a build in build-sanitize/ and runs the whole suite there.
#
# With a compiler that supports libFuzzer (clang), the same build also instruments the code for
# coverage and builds the fuzz targets of fuzz/ (see fuzz/CMakeLists.txt).
option(PRISMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(PRISMORA_FUZZ OFF)
if(PRISMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
  check_cxx_source_compiles(
    "#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, std::size_t) { return 0; }"
    PRISMORA_HAS_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
  if(PRISMORA_HAS_LIBFUZZER)
    # Coverage for the fuzzer in the game's libraries; the fuzz targets add libFuzzer's main.
    set(PRISMORA_COVERAGE_FLAGS -fsanitize=fuzzer-no-link
      -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sancov_ignore.txt)
    add_compile_options(${PRISMORA_COVERAGE_FLAGS})
    set(PRISMORA_FUZZ ON)
  endif()
endif()

# Tools and tests need no fuzzing coverage (and clang 14 cannot emit it for some coroutines):
# called after the libraries are defined, before tools/ and tests/.
macro(prismora_libraries_done)
  if(PRISMORA_FUZZ)
    get_directory_property(_opts COMPILE_OPTIONS)
    list(REMOVE_ITEM _opts ${PRISMORA_COVERAGE_FLAGS})
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_opts}")
  endif()
endmacro()
