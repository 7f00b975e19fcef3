# The whole program on a test desktop of its own, holding the keyboard focus
# and the virtual microphone. It starts the program built so that a
# paste holds Control as long as the test asks (tests/programs).
set(ORLISK_TEST_PROPERTIES ${ORLISK_OWN_DESKTOP} COST 12)
orlisk_program_variant(orlisk_with_slow_paste ${name})
