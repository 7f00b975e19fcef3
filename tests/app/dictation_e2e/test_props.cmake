# The tests hold the keyboard focus and play speech into the virtual
# microphone: each runs on a desktop of its own. Some start the whole
# program, built so that it takes the test model (tests/programs).
set(ORLISK_TEST_PROPERTIES ${ORLISK_OWN_DESKTOP} COST 6)
orlisk_program_variant(orlisk_with_test_models ${name})
