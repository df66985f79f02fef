# The game killed with SIGKILL at 50 random moments while it plays levels and claims rewards:
# every restart loads the record, and level, coins and props never fall below the last save
# point before a kill. (A longer run: build/prismora-crashtest --kills 1000.)
if(TARGET prismora-crashtest)
  add_test(NAME crash_kills COMMAND $<TARGET_FILE:prismora-crashtest> --kills 50 --seed 1 --min-ms 10 --max-ms 400)
  set_tests_properties(crash_kills PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endif()
