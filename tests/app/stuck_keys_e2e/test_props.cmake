# The whole program on the test desktop, holding the keyboard focus and the
# virtual microphone: it runs alone. It starts the program built so that a
# paste holds Control as long as the test asks (tests/programs).
set(ORLISK_TEST_PROPERTIES RUN_SERIAL TRUE)
orlisk_program_variant(orlisk_with_slow_paste ${name})
