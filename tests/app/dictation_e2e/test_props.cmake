# The tests hold the keyboard focus and play speech into the virtual
# microphone: each runs on a desktop of its own.
set(ORLISK_TEST_PROPERTIES ${ORLISK_OWN_DESKTOP} COST 6)
