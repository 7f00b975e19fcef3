# Recognitions with the real whisper.cpp models: several seconds each.
set(ORLISK_TEST_PROPERTIES COST 6)
