tavrel_add_test(NAME tst_TrackManager LABEL unit NO_MEDIA SOURCES ${TEST_DIR}/tst_TrackManager.cpp)
