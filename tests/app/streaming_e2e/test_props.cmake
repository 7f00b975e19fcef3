# The tests hold the keyboard focus and play speech into the virtual
# microphone: each runs on a desktop of its own.
math(EXPR streaming_timeout "600 * ${ORLISK_TEST_TIME_FACTOR}")
set(ORLISK_TEST_PROPERTIES ${ORLISK_OWN_DESKTOP} TIMEOUT ${streaming_timeout} COST 20)
