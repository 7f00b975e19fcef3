# The whole program on the test desktop, holding the keyboard focus and the
# virtual microphone: it runs alone. It starts the program built with the
# tiny model served from 127.0.0.1 (tests/programs).
set(ORLISK_TEST_PROPERTIES RUN_SERIAL TRUE)
orlisk_program_variant(orlisk_with_test_models ${name})
