# The browser build, configured by scripts/web with emscripten's toolchain file and
# -DPRISMORA_WEB_LIBS=<prefix of the library stack made by web/build-libs.sh>.
# Emscripten's own ports download their sources at build time: every library is linked by its
# .a path from the stack instead.
if(NOT PRISMORA_WEB_LIBS OR NOT EXISTS ${PRISMORA_WEB_LIBS}/lib/libSDL2.a)
  message(FATAL_ERROR "web: PRISMORA_WEB_LIBS must name the library stack (web/build-libs.sh prints it)")
endif()
set(W ${PRISMORA_WEB_LIBS})

# Threads (the hint search's worker) need every object built with -pthread; exceptions are on as
# on the desktops. libc++ 13 keeps the coroutine types under experimental (web/compat/coroutine).
add_compile_options(-pthread -fexceptions -Wno-deprecated-experimental-coroutine)
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/web/compat)
add_link_options(-pthread -fexceptions)

add_library(prismora_web_sdl INTERFACE)
target_include_directories(prismora_web_sdl SYSTEM INTERFACE ${W}/include ${W}/include/SDL2)
target_link_libraries(prismora_web_sdl INTERFACE ${W}/lib/libSDL2_ttf.a ${W}/lib/libSDL2_image.a
  ${W}/lib/libSDL2_mixer.a ${W}/lib/libfreetype.a ${W}/lib/libSDL2.a)
add_library(PkgConfig::SDL2 ALIAS prismora_web_sdl)

add_library(prismora_web_sqlite INTERFACE)
target_include_directories(prismora_web_sqlite SYSTEM INTERFACE ${W}/include)
target_link_libraries(prismora_web_sqlite INTERFACE ${W}/lib/libsqlite3.a)
add_library(SQLite::SQLite3 ALIAS prismora_web_sqlite)

# nlohmann-json is header-only: Debian's copy of the headers, alone in a folder of their own (the
# host's /usr/include must not reach the browser build).
find_path(PRISMORA_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${PRISMORA_JSON_HEADERS}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/web-include)
add_library(prismora_web_json INTERFACE)
target_include_directories(prismora_web_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/web-include)
add_library(nlohmann_json::nlohmann_json ALIAS prismora_web_json)

add_library(prismora_web_threads INTERFACE)
target_link_libraries(prismora_web_threads INTERFACE -pthread)
add_library(Threads::Threads ALIAS prismora_web_threads)

# The page's program: prismora.js, .wasm, .worker.js and .data (the assets at /assets), beside
# the page's own files from web/.
function(prismora_web_program target)
  # SDL's audio resumes the browser's audio context on the first tap or key with this helper;
  # SDL 2.26 does not ask for it (or dynCall) itself. Read from a file: "$" survives no shell.
  file(WRITE ${CMAKE_BINARY_DIR}/web-library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
  set(exports _main _prismora_web_script _prismora_web_script_result _prismora_web_dump
    _prismora_web_frame_stats _prismora_web_frame_stats_reset _malloc _free)
  list(JOIN exports "," exports)
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sPTHREAD_POOL_SIZE=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sMAXIMUM_MEMORY=1073741824
    -sFETCH=1 -lidbfs.js
    -sENVIRONMENT=web,worker
    -sEXPORTED_FUNCTIONS=[${exports}]
    "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-funcs.json
    -sMIN_WEBGL_VERSION=1
    --preload-file ${CMAKE_SOURCE_DIR}/assets@/assets)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/assets/tables/Level.json)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/index.html
      ${CMAKE_SOURCE_DIR}/web/shell.js ${CMAKE_SOURCE_DIR}/web/_headers ${CMAKE_SOURCE_DIR}/web/HEADERS.md
      ${CMAKE_BINARY_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/dist/prismora.png ${CMAKE_BINARY_DIR}/icon.png
    VERBATIM)
endfunction()
