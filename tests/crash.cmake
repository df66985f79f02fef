# The game killed with SIGKILL at 50 random moments while it plays levels and claims rewards:
# every restart loads the record, and level, coins and props never fall below the last save
# point before a kill. (A longer run: build/prismora-crashtest --kills 1000.)
# crash_aimed: 48 kills aimed at the moments goods change hands (six rounds of each: a purchase
# answered by the simulated native layer, a coin and an advert turn of the wheel, the chest claim,
# a daily box, a collection unlock, the win panel, the level after it); the store must always
# hold a whole trade or none of it. (A longer run: build/prismora-crashtest --aimed --kills 1000.)
if(TARGET prismora-crashtest)
  add_test(NAME crash_kills COMMAND $<TARGET_FILE:prismora-crashtest> --kills 50 --seed 1 --min-ms 10 --max-ms 400)
  set_tests_properties(crash_kills PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  add_test(NAME crash_aimed COMMAND $<TARGET_FILE:prismora-crashtest> --aimed --kills 48 --seed 1 --start-level 12)
  set_tests_properties(crash_aimed PROPERTIES TIMEOUT 300 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endif()
