# The test holds the keyboard focus and plays speech into the virtual
# microphone: it runs on a desktop of its own.
set(ORLISK_TEST_PROPERTIES ${ORLISK_OWN_DESKTOP} COST 8)
