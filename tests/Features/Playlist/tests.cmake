tavrel_add_test(NAME tst_PlaybackHistoryManager LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_PlaybackHistoryManager.cpp)
