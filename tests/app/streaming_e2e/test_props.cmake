# The tests hold the keyboard focus and play speech into the shared virtual
# microphone, so they run alone: a desktop and an audio lock at once cannot
# be given through the discovered tests' properties (a list value would be
# split into separate properties, leaving only the desktop lock).
math(EXPR streaming_timeout "600 * ${ORLISK_TEST_TIME_FACTOR}")
set(ORLISK_TEST_PROPERTIES RUN_SERIAL TRUE TIMEOUT ${streaming_timeout})
