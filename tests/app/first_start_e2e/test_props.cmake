# The whole program on a test desktop of its own, holding the keyboard focus
# and the virtual microphone. It starts the program built with the
# tiny model served from 127.0.0.1 (tests/programs).
set(ORLISK_TEST_PROPERTIES ${ORLISK_OWN_DESKTOP} COST 20)
orlisk_program_variant(orlisk_with_test_models ${name})
