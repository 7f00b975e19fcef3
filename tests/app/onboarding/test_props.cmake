# The desktop tests play speech into the shared virtual microphone.
set(ORLISK_TEST_PROPERTIES RESOURCE_LOCK audio)
