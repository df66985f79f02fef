# The web game: scripts/web builds it into build-web/ (the library stack comes from the cache
# outside the tree, built there on the first run: see README), playwright-core is installed from
# npm into the build folder, and tests/web/browser_game.mjs plays it in Debian's chromium.
# Not in the sanitized build: the browser build is the same there.
if(NOT PRISMORA_SANITIZE)
  find_program(NODE_PROGRAM node)
  find_program(NPM_PROGRAM npm)
  set(WEB_TEST_TOOLS ${CMAKE_BINARY_DIR}/web-test)
  add_test(NAME web_build COMMAND ${CMAKE_SOURCE_DIR}/scripts/web)
  set_tests_properties(web_build PROPERTIES WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} TIMEOUT 3600
    FIXTURES_SETUP web_site RESOURCE_LOCK web_site)
  add_test(NAME web_browser_tools
    COMMAND sh -c "mkdir -p '${WEB_TEST_TOOLS}' && cp '${CMAKE_CURRENT_SOURCE_DIR}/web/package.json' \
'${CMAKE_CURRENT_SOURCE_DIR}/web/package-lock.json' '${WEB_TEST_TOOLS}/' && cd '${WEB_TEST_TOOLS}' && \
'${NPM_PROGRAM}' ci --no-audit --no-fund --loglevel=error")
  set_tests_properties(web_browser_tools PROPERTIES TIMEOUT 600 FIXTURES_SETUP web_browser_tools)
  add_test(NAME web_browser_game
    COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/web/browser_game.mjs
      --site ${CMAKE_SOURCE_DIR}/build-web --modules ${WEB_TEST_TOOLS}
      --serve ${CMAKE_SOURCE_DIR}/web/serve.py --server $<TARGET_FILE:prismora-server>
      --solve $<TARGET_FILE:prismora-solve> --smokecheck $<TARGET_FILE:prismora-smokecheck>
      --levels ${CMAKE_SOURCE_DIR}/assets/tables/Level.json --work ${CMAKE_BINARY_DIR}/web-browser-game)
  set_tests_properties(web_browser_game PROPERTIES TIMEOUT 900
    FIXTURES_REQUIRED "web_site;web_browser_tools" RESOURCE_LOCK web_site)
endif()
