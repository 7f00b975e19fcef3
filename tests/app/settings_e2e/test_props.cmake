# The test holds the keyboard focus and plays speech into the shared virtual
# microphone, so it runs alone.
set(ORLISK_TEST_PROPERTIES RUN_SERIAL TRUE)
