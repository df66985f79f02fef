# Window shapes, in a real (virtual X) window: the hub and the level screen at 540x960,
# 1080x1920 and 1920x1080 with the desktop's fallback native layer, and once at 540x960 with the
# simulated layer that shows a banner. Checked in the dumps:
#   - the screens fill the window (2560 reference units wide at 1920x1080, the canvas's 1080 else);
#   - no banner room without a layer that shows banners: the tab bar and the prop buttons sit at
#     the bottom edge; with the simulated layer's banner they rise by its room;
#   - the hub wears the worn background (background 2 here);
#   - the collection grid puts 7 cards in a row at 1920x1080, 3 in a portrait window;
#   - a level of nine tubes: two rows in a portrait window; one row in the landscape one, with
#     the prop buttons in a column to the right of the board.
#
# This file has two roles: included by tests/CMakeLists.txt it adds the tests; run with
# `cmake -P` it prepares a data dir (-DWORK= -DSQLITE3= -DNAME= [-DSIMULATED=1]) or checks one
# run's dumps (-DDIR= -DVIEW_W= -DWIDE=0|1 -DBANNER=0|1).
if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED DIR)
    # node(<dump text> <path> <prefix>): <prefix>_ACTIVE, _X, _Y (from the top), _W, _H, _SPRITE.
    macro(node text path prefix)
      string(REGEX MATCH "\"path\": \"${path}\",[^}]*" _n "${${text}}")
      if(NOT _n)
        message(FATAL_ERROR "wide: ${DIR}: no node ${path}")
      endif()
      string(REGEX MATCH "\"active\": (true|false)" _m "${_n}")
      set(${prefix}_ACTIVE ${CMAKE_MATCH_1})
      foreach(f x y w h)
        string(REGEX MATCH "\"${f}\": (-?[0-9.]+)" _m "${_n}")
        string(TOUPPER ${f} F)
        set(${prefix}_${F} ${CMAKE_MATCH_1})
      endforeach()
      set(${prefix}_SPRITE "")
      if(_n MATCHES "\"sprite\": \"([^\"]*)\"")
        set(${prefix}_SPRITE ${CMAKE_MATCH_1})
      endif()
    endmacro()
    # near(a b what): the whole parts differ by at most 1 (the checks are in whole reference units).
    function(near a b what)
      string(REGEX REPLACE "\\..*" "" ai "${a}")
      string(REGEX REPLACE "\\..*" "" bi "${b}")
      math(EXPR d "${ai} - ${bi}")
      if(d GREATER 1 OR d LESS -1)
        message(FATAL_ERROR "wide: ${DIR}: ${what}: ${a}, expected ${b}")
      endif()
    endfunction()
    set(faults "")

    # The hub.
    file(READ "${DIR}/wide_home.json" home)
    node(home "HomePanelNew" root)
    node(home "HomePanelNew/Tab_Bg1" tab)
    node(home "HomePanelNew/BG" bg)
    near(${root_W} ${VIEW_W} "the hub's width")
    string(REGEX REPLACE "\\..*" "" root_bottom "${root_H}")
    string(REGEX REPLACE "\\..*" "" ty "${tab_Y}")
    string(REGEX REPLACE "\\..*" "" th "${tab_H}")
    math(EXPR tab_bottom "${ty} + ${th}")
    if(BANNER)
      math(EXPR want "${root_bottom} - 200")
    else()
      set(want ${root_bottom})
    endif()
    near(${tab_bottom} ${want} "the tab bar's bottom edge (banner room ${BANNER})")
    if(NOT bg_SPRITE STREQUAL "BG/GameBG_2")
      message(FATAL_ERROR "wide: ${DIR}: the hub draws ${bg_SPRITE}, not the worn BG/GameBG_2")
    endif()

    # The collection grid: cards in the first row.
    file(READ "${DIR}/wide_collect.json" collect)
    set(grid "HomePanelNew/ScrollView/Content/3/BG/Center/Bg/ScrollView/Content")
    node(collect "${grid}/0" c0)
    set(row 1)
    foreach(k RANGE 1 8)
      string(REGEX MATCH "\"path\": \"${grid}/${k}\"," found "${collect}")
      if(NOT found)
        break()
      endif()
      node(collect "${grid}/${k}" ck)
      if(NOT ck_Y STREQUAL c0_Y OR ck_ACTIVE STREQUAL "false")
        break()
      endif()
      math(EXPR row "${row} + 1")
    endforeach()
    if(WIDE)
      set(want 7)
    else()
      set(want 3)
    endif()
    if(NOT row EQUAL want)
      message(FATAL_ERROR "wide: ${DIR}: the collection grid has ${row} cards in its first row, not ${want}")
    endif()

    # The level screen.
    file(READ "${DIR}/wide_game.json" game)
    node(game "GamePanel" panel)
    node(game "GamePanel/Center" center)
    node(game "GamePanel/Center/AreaTop" top)
    node(game "GamePanel/Center/AreaCenter" one)
    node(game "GamePanel/Bottom/UndoBtn" undo)
    near(${panel_W} ${VIEW_W} "the level screen's width")
    string(REGEX REPLACE "\\..*" "" uy "${undo_Y}")
    string(REGEX REPLACE "\\..*" "" uh "${undo_H}")
    math(EXPR undo_bottom "${uy} + ${uh}")
    string(REGEX REPLACE "\\..*" "" ph "${panel_H}")
    if(WIDE)
      if(NOT one_ACTIVE STREQUAL "true" OR top_ACTIVE STREQUAL "true")
        message(FATAL_ERROR "wide: ${DIR}: nine tubes are not in one row in the landscape window")
      endif()
      string(REGEX REPLACE "\\..*" "" cx "${center_X}")
      string(REGEX REPLACE "\\..*" "" cw "${center_W}")
      string(REGEX REPLACE "\\..*" "" ux "${undo_X}")
      math(EXPR board_right "${cx} + ${cw}")
      if(ux LESS board_right)
        message(FATAL_ERROR "wide: ${DIR}: the undo button (x ${ux}) is not right of the board (ends at ${board_right})")
      endif()
    else()
      if(NOT top_ACTIVE STREQUAL "true")
        message(FATAL_ERROR "wide: ${DIR}: nine tubes are not in two rows in a portrait window")
      endif()
      # The prop buttons' bottom: 60 above the screen's bottom edge, plus the banner's room.
      if(BANNER)
        math(EXPR want "${ph} - 60 - 150")
      else()
        math(EXPR want "${ph} - 60")
      endif()
      near(${undo_bottom} ${want} "the undo button's bottom edge (banner room ${BANNER})")
    endif()
    return()
  endif()

  # Prepare: a player at level 40 (nine tubes), today's spins refilled, background 2 worn.
  set(dir "${WORK}/wide-${NAME}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}/data")
  set(steps "")
  foreach(l RANGE 1 39)
    if(l GREATER 1)
      string(APPEND steps ",")
    endif()
    string(APPEND steps "\"${l}\":10")
  endforeach()
  string(TIMESTAMP today "%d" UTC)
  string(REGEX REPLACE "^0" "" today "${today}")
  set(record "{\"Id\":\"\",\"NickName\":\"Tester\",\"Coin\":350,\"CurrentLevel\":40,\"GuideId\":1,\"OpenSpTip\":true,\"SpinTimes\":3,\"SpinOpenDay\":${today},\"CollectionDataIds\":[1001,2001,3001,4001,4002],\"BGId\":4002,\"Steps\":{${steps}}}")
  execute_process(COMMAND "${SQLITE3}" "${dir}/data/prismora.db"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL); INSERT INTO kv (key, value) VALUES ('PlayerData', '${record}');"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "wide: cannot seed the record (${rc})")
  endif()
  if(SIMULATED)
    file(WRITE "${dir}/settings.json" "{\"nativeLayer\": \"simulated\"}\n")
  else()
    file(WRITE "${dir}/settings.json" "{}\n")
  endif()
  return()
endif()

prismora_need(have sqlite3)
if(have)
  # name size view-width wide banner simulated
  set(_runs portrait|540x960|1080|0|0|0 tall|1080x1920|1080|0|0|0 landscape|1920x1080|2560|1|0|0
    banner|540x960|1080|0|1|1)
  foreach(_run ${_runs})
    string(REPLACE "|" ";" run "${_run}")
    list(GET run 0 name)
    list(GET run 1 size)
    list(GET run 2 view)
    list(GET run 3 wide)
    list(GET run 4 banner)
    list(GET run 5 simulated)
    set(_d ${CMAKE_BINARY_DIR}/wide-${name})
    add_test(NAME window_wide_${name}_prepare
      COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_BINARY_DIR} -DSQLITE3=${have_sqlite3} -DNAME=${name}
        -DSIMULATED=${simulated} -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(window_wide_${name}_prepare PROPERTIES FIXTURES_SETUP wide_${name}_prepared
      LABELS window)
    prismora_script_run(NAME window_wide_${name} REAL_WINDOW SIZE ${size} SCREEN 1920x1920x24
      DATA ${_d}/data SETTINGS ${_d}/settings.json SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/scripts/wide_screens.txt
      WORKDIR ${_d} ENV TZ=UTC0 PREPARED wide_${name}_prepared SETUP wide_${name}_shots)
    add_test(NAME window_wide_${name}_check
      COMMAND ${CMAKE_COMMAND} -DDIR=${_d} -DVIEW_W=${view} -DWIDE=${wide} -DBANNER=${banner}
        -P ${CMAKE_CURRENT_LIST_FILE})
    add_test(NAME window_wide_${name}_shots_check
      COMMAND $<TARGET_FILE:prismora-smokecheck> ${_d}/wide_game.png ${_d}/wide_game.json GamePanel/Bottom/UndoBtn)
    set_tests_properties(window_wide_${name}_check window_wide_${name}_shots_check PROPERTIES
      WORKING_DIRECTORY ${_d} FIXTURES_REQUIRED wide_${name}_shots LABELS window)
  endforeach()
endif()
